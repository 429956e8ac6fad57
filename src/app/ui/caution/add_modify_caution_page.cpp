/*
 * Builds the caution form and ties it to two notifiers: the editing one holds the input and says
 * whether it can be sent, the add/modify one runs the request. An edit goes to the form through
 * onEdited, and the form's state change comes back through onFormChanged, which sets the save
 * button. The first show queues setUp, which fills the form from the caution. submit starts the
 * request without waiting for it, and the outcome arrives through the overlay callbacks bound in
 * the constructor.
 */
#include "ui/caution/add_modify_caution_page.h"

#include <utility>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/error_dialog_type.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "state/form/text_controller.h"
#include "ui/caution/add_modify_caution_notifier.h"
#include "ui/caution/editing_caution_notifier.h"
#include "ui/common/attachment/form_attachments.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kAddModifyCautionWidth = 480;
// The column inside the dialog's padding.
constexpr int kAddModifyCautionColumnWidth = kAddModifyCautionWidth - 2 * AppStyle::kAlertDialogPadding;
constexpr int kNameLimit = 100;
constexpr int kAddModifyCautionRemarksLimit = 500;
constexpr int kAddModifyCautionRemarksHeight = 158;
constexpr int kAddModifyCautionNumberBoxWidth = 96;
// Shared by the gaps between the form's rows, the coordinate rows and the attachment section, so a
// change here moves all three.
constexpr int kAddModifyCautionRowGap = 8;

} // namespace

// Title and button label follow the caution's id, not the type: without an id they read 登録,
// whatever type says. The base class is initialised before the members, so it can still read the
// caution that _caution then takes over.
AddModifyCautionPage::AddModifyCautionPage(ProviderContainer &container, CautionPageType type,
                                           std::shared_ptr<const Caution> caution, QWidget *parent)
    : FormDialog(caution->cautionId ? u"注意情報を編集"_s : u"注意情報を登録"_s,
                 caution->cautionId ? u"変更する"_s : u"登録する"_s, FormBody::oneColumn(kAddModifyCautionColumnWidth),
                 parent),
      _container(container), _type(type), _caution(std::move(caution))
{
    setObjectName(u"addModifyCautionPage"_s);
    setFixedWidth(kAddModifyCautionWidth);
    // Listening keeps the form alive while the dialog shows; its attachment section keeps the pickers.
    _subscriptions.push_back(
        container.listen(editingCautionProvider, [this](const auto &, const auto &) { onFormChanged(); }));
    _form = &container.notifier(editingCautionProvider);

    // buildFields takes the text controllers and the coordinates from _form, so it has to follow
    // the assignment above.
    addToColumn(buildFields());

    doneButton()->setObjectName(u"submitButton"_s);
    cancelButton()->setFont(AppStyle::kButtonLabel.font());
    connect(doneButton(), &GradientButton::clicked, this, &AddModifyCautionPage::submit);
    connect(cancelButton(), &QAbstractButton::clicked, this, [this] { closeWith(DialogActionType::cancel); });

    // A successful request closes with add for a changed caution too, so the result alone does not
    // tell a caller which of the two happened.
    overlay()->bind(
        container, addModifyCautionProvider, [this](const auto &) { closeWith(DialogActionType::add); },
        [this](const ApiFailure &) {
            // Any failure, an unreadable reply included: the input stays, the button waits for a change.
            if (_form) {
                _form->disable();
            }
            whileShown(this, [this] {
                if (Navigator *navigator = Navigator::of(this)) {
                    detach(ErrorDialog::show(*navigator, ErrorDialogType::error, false));
                }
            });
        });
    // Sets the save button from the form's present state, without waiting for a first change.
    onFormChanged();
}

AddModifyCautionPage::~AddModifyCautionPage() = default;

QWidget *AddModifyCautionPage::buildFields()
{
    EditingCautionNotifier &form = *_form;
    auto *fields = new QWidget;
    auto *layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kAddModifyCautionRowGap);

    layout->addWidget(FormDialog::labelRow(u"注意情報"_s, true));
    QLineEdit *name = FormDialog::textBox(u"注意情報を入力してください"_s);
    name->setObjectName(u"cautionNameInput"_s);
    CodePointLimitValidator::install(name, kNameLimit);
    LineEditBinder::bind(name, form.cautionNameEditController());
    // textEdited fires for the user's typing but not for setText, so text set by the program does
    // not count as an edit here.
    connect(name, &QLineEdit::textEdited, this, &AddModifyCautionPage::onEdited);
    layout->addWidget(name);

    layout->addWidget(FormDialog::labelRow(u"備考"_s, false));
    layout->addWidget(FormDialog::multiLineBox(u"remarksInput"_s, form.remarksEditController(),
                                               kAddModifyCautionRemarksLimit, kAddModifyCautionRemarksHeight,
                                               [this] { onEdited(); }));

    layout->addWidget(FormDialog::labelRow(u"緯度（北緯）"_s, true));
    layout->addWidget(coordinateRow(u"latitude"_s, true));
    layout->addWidget(FormDialog::labelRow(u"経度（東経）"_s, true));
    layout->addWidget(coordinateRow(u"longitude"_s, false));
    // Kept in a member because setUp hands it the caution's files and submit takes the file ids
    // from it.
    _attachments = new FormAttachments(
        _container, FormAttachments::Record::caution, [this] { onEdited(); }, kAddModifyCautionRowGap);
    layout->addWidget(_attachments);
    return fields;
}

// Both rows work on the form's one coordinates object, and the flag tells them apart. Unlike the
// name, the remarks and the attachments, they are given no onEdited callback.
QWidget *AddModifyCautionPage::coordinateRow(const QString &key, bool latitude)
{
    return FormDialog::coordinateRow(key, _form->coordinates(), latitude, kAddModifyCautionNumberBoxWidth,
                                     kAddModifyCautionRowGap);
}

RouteOptions AddModifyCautionPage::routeOptions(CautionPageType type)
{
    // Set before the branch, so it holds for both kinds; add only changes the barrier and the
    // place on top of it.
    const RouteOptions options = RouteOptions::dialog().withDismissable(false);
    if (type == CautionPageType::add) {
        return options.withBarrier(RouteBarrier::transparent()).withAlignment({1, -1});
    }
    return options;
}

QCoro::Task<std::optional<DialogActionType>> AddModifyCautionPage::open(ProviderContainer &container,
                                                                        Navigator &navigator, CautionPageType type,
                                                                        std::shared_ptr<const Caution> caution)
{
    // There is no co_await here: the page and its options are made during the call, and the
    // navigator's task is handed on as it is.
    return navigator.push<DialogActionType>(new AddModifyCautionPage(container, type, std::move(caution)),
                                            routeOptions(type));
}

void AddModifyCautionPage::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    // A widget can get several show events, for example after being hidden. Without the flag a
    // later one would fill the form again and overwrite what the user has typed.
    if (!_setUp) {
        _setUp = true;
        // After the first show, as the form's boxes are bound by then.
        QTimer::singleShot(0, this, &AddModifyCautionPage::setUp);
    }
}

void AddModifyCautionPage::setUp()
{
    if (!_form) {
        return;
    }
    _form->setupEditingCaution(*_caution);
    _attachments->setFiles(_caution->cautionReferenceFiles, _caution->cautionVicinityPhotoFiles);
}

void AddModifyCautionPage::onFormChanged()
{
    if (_form) {
        doneButton()->setEnabled(_form->state().isReadyToSend);
    }
}

void AddModifyCautionPage::onEdited()
{
    if (_form) {
        _form->onUnnessesarryTextChanged();
    }
}

void AddModifyCautionPage::submit()
{
    // Tested again here, so that sending does not depend on the button's enabled state alone.
    if (!_form || !_form->state().isReadyToSend) {
        return;
    }
    // The id may be empty; that is the same condition by which the constructor chose the 登録する
    // label.
    detach(
        _container.notifier(addModifyCautionProvider)
            .didTapAddOrModifyButton(_attachments->fileIds(true), _attachments->fileIds(false), _caution->cautionId));
}

} // namespace hv
