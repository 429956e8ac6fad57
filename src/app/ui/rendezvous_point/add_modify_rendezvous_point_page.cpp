/*
 * Builds the add-or-edit dialog and connects the form's notifier, the three columns and the save
 * notifier. Each form change updates the done button; a click on it runs submit, which starts the
 * save, and the overlay's two callbacks take the result. Success closes the dialog, while failure
 * disables the form and either marks the GPS number or opens an error dialog. Whether a point was
 * given decides between editing and adding, from the titles to the request.
 */
#include "ui/rendezvous_point/add_modify_rendezvous_point_page.h"

#include <utility>

#include <QTimer>

#include "common/constant/dialog_action_type.h"
#include "common/constant/error_dialog_type.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/common/attachment/form_attachments.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_form_centre_column.h"
#include "ui/rendezvous_point/rendezvous_point_form_left_column.h"
#include "ui/rendezvous_point/rendezvous_point_form_right_column.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMaxWidth = 1324;

} // namespace

// The base class is initialised first, so its titles can still test `point` before it is moved
// into _point. In the body `point` is already empty and _point must be used.
AddModifyRendezvousPointPage::AddModifyRendezvousPointPage(ProviderContainer &container,
                                                           std::shared_ptr<const RendezvousPoint> point,
                                                           QWidget *parent)
    : FormDialog(point ? u"RPを編集"_s : u"RPを登録"_s, point ? u"変更する"_s : u"登録する"_s,
                 FormBody::threeColumns(kMaxWidth), parent),
      _container(container), _point(std::move(point))
{
    setObjectName(u"addModifyRendezvousPointPage"_s);
    // Listening keeps the form alive while the dialog shows; the columns and their pickers follow it.
    _subscriptions.push_back(
        container.listen(editingRendezvousPointProvider, [this](const auto &, const auto &) { onFormChanged(); }));
    // Fetched after listening, so the raw pointer refers to the instance that the subscription
    // keeps alive.
    _form = &container.notifier(editingRendezvousPointProvider);

    _right = new RendezvousPointFormRightColumn(container);
    setColumns(new RendezvousPointFormLeftColumn(container), new RendezvousPointFormCentreColumn(container), _right);

    doneButton()->setObjectName(u"submitButton"_s);
    cancelButton()->setFont(AppStyle::kButtonLabel.font());
    connect(doneButton(), &GradientButton::clicked, this, &AddModifyRendezvousPointPage::submit);
    connect(cancelButton(), &QAbstractButton::clicked, this, [this] { closeWith(DialogActionType::cancel); });

    overlay()->bind(
        container, addModifyRendezvousPointProvider, [this](const auto &) { closeWith(DialogActionType::add); },
        [this](const ApiFailure &failure) {
            // Any failure, an unreadable reply included: the input stays, the button waits for a change.
            const bool duplicated = failure.isRefusal(ApiErrorType::duplicateGpsNumber);
            // The flag is passed for other failures too, as false, so a note left by an earlier
            // duplicate goes away when the next attempt fails for a different reason.
            if (_form) {
                _form->disable();
                _form->updateIsDuplicatedGpsNumber(duplicated);
            }
            if (!duplicated) {
                whileShown(this, [this] {
                    if (Navigator *navigator = Navigator::of(this)) {
                        detach(ErrorDialog::show(*navigator, ErrorDialogType::error, false));
                    }
                });
            }
        });
    onFormChanged();
}

AddModifyRendezvousPointPage::~AddModifyRendezvousPointPage() = default;

void AddModifyRendezvousPointPage::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    // A dialog can be shown more than once; without the flag a later show would overwrite the
    // user's edits with the point's values.
    if (!_setUp) {
        _setUp = true;
        // After the first show, as the form's boxes are bound by then.
        QTimer::singleShot(0, this, &AddModifyRendezvousPointPage::setUp);
    }
}

void AddModifyRendezvousPointPage::setUp()
{
    if (!_form || !_point) {
        return;
    }
    // The attachments live in the right column and not in the form's notifier, so both have to be
    // filled.
    _form->setupEditingRendezvousPoint(_point);
    _right->attachments().setFiles(_point->referenceFiles, _point->vicinityPhotoFiles);
}

void AddModifyRendezvousPointPage::onFormChanged()
{
    // Ignores a change reported before the constructor has stored the form; the constructor's own
    // call at its end sets the button's first state.
    if (_form) {
        doneButton()->setEnabled(_form->state().isReadyToSend);
    }
}

void AddModifyRendezvousPointPage::submit()
{
    if (!_form || !_form->state().isReadyToSend) {
        return;
    }
    const FormAttachments &attachments = _right->attachments();
    // Photos go first and PDFs second here, the reverse of setFiles in setUp. The id is nullopt
    // without a point, and also for a point that has none itself; either way the notifier adds.
    detach(_container.notifier(addModifyRendezvousPointProvider)
               .didTapAddOrModifyButton(attachments.fileIds(true), attachments.fileIds(false),
                                        _point ? _point->rendezvousPointId : std::nullopt));
}

} // namespace hv
