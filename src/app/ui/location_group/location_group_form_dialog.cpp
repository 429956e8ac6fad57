/*
 * Builds the group form and carries data between its widgets and LocationGroupFormNotifier. Edits
 * in the name box, kind rows, base box and chips go to the notifier, and each state it publishes
 * comes back through _formLink to render, which redraws the widgets. The done button turns the
 * state into an entity for the add or edit notifier; the overlay bound to that notifier then
 * reports the outcome, which either closes the dialog or goes to showSaveError. Whether _group is
 * null decides between registering and editing throughout.
 */
#include "ui/location_group/location_group_form_dialog.h"

#include <utility>

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringList>
#include <QVBoxLayout>

#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/common/flow_layout.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/location_group/add_location_group_notifier.h"
#include "ui/location_group/editing_location_group_notifier.h"
#include "ui/location_group/location_chip.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kChipSpacing = 8;
constexpr int kKindSpacing = 8;

} // namespace

// The base class is built before the members, so `group` can still be tested for the titles before
// it is moved into _group. The members follow their declaration order: _group has to come before
// _picker, whose arguments call isEditing().
LocationGroupFormDialog::LocationGroupFormDialog(ProviderContainer &container, std::shared_ptr<LocationGroup> group)
    : FormDialog(group ? u"拠点グループを編集"_s : u"拠点グループを登録"_s, group ? u"変更する"_s : u"登録する"_s),
      _container(container), _group(std::move(group)),
      _formLink(
          container.listen(locationGroupFormProvider, [this](const LocationGroupFormState &,
                                                             const LocationGroupFormState &next) { render(next); })),
      _name(textBox(u"グループ名を入力してください"_s)),
      _nameTaken(AppStyle::kFormError.label(u"※このグループ名はすでに登録されています"_s)),
      _picker(new BoundDropdown(u"locationGroupLocationBox"_s, u"選択してください"_s, isEditing())), _chips(new QWidget)
{
    setObjectName(isEditing() ? u"EditingLocationGroupPage"_s : u"AddLocationGroupPage"_s);
    _name->setObjectName(isEditing() ? u"editingLocationGroupFieldKey"_s : u"locationGroupFieldKey"_s);
    CodePointLimitValidator::install(_name, LocationGroupFormNotifier::kMaxNameLength);
    LineEditBinder::bind(_name, &form().nameController());
    addField(u"拠点グループ名"_s, _name);
    _nameTaken->setObjectName(u"groupNameTakenMessage"_s);
    addToColumn(_nameTaken);

    auto *kinds = new QWidget;
    auto *kindColumn = new QVBoxLayout(kinds);
    kindColumn->setContentsMargins(0, 0, 0, 0);
    kindColumn->setSpacing(kKindSpacing);
    // kindRow also stores its box and label in _kindBoxes and _kindLabels. Both rows must exist
    // before the first render, which dereferences both boxes.
    kindColumn->addWidget(kindRow(LocationGroupFormNotifier::kDisplayKind));
    kindColumn->addWidget(kindRow(LocationGroupFormNotifier::kManagementKind));
    addField(u"グループ種別"_s, kinds);

    addField(u"拠点リスト"_s, _picker);
    // The index counts within _offered, not _allLocations: with bases 1, 2 and 3 known and 2
    // chosen, index 1 means base 3. An index outside the list, such as -1, is ignored.
    connect(_picker, &BoundDropdown::picked, this, [this](int index) {
        if (index >= 0 && index < _offered.size()) {
            form().choose(_offered.at(index));
            // A pick that choose() turns down changes no state and so brings no render; this
            // refill still puts the box back to its hint.
            showBases(form().state().chosen);
        }
    });
    _picker->bind(
        container, locationNotifierProvider,
        [this](const QList<std::shared_ptr<Location>> &all) {
            // The full list is kept so that render can filter it again whenever the chosen bases
            // change, without another fetch.
            _allLocations = all;
            showBases(form().state().chosen);
        },
        [this] { detach(_container.notifier(locationNotifierProvider).fetchLocations()); });
    _chips->setObjectName(u"locationChips"_s);
    // The parent argument installs the layout on _chips, where showChips finds it again through
    // layout().
    new FlowLayout(kChipSpacing, kChipSpacing, _chips);
    addToColumn(_chips);

    // The save notifier of this form lives while the form is open, so a reply that comes after it closed
    // reaches no other form. The overlay is up while it saves; a saved group closes the form.
    RequestOverlay *overlay = this->overlay();
    // LocationGroupPage fetches its list again only on the result that fits the dialog it opened:
    // add after registering, modify after editing.
    const auto onSaved = [this](const std::optional<EditingLocationGroupEntity> &) {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, isEditing() ? DialogActionType::modify : DialogActionType::add);
        }
    };
    // The done button goes off after a failure of whatever cause. The next edit that meets the
    // done rule turns it on again, so the same input cannot be sent twice in a row without
    // touching the form.
    const auto onFailed = [this](const ApiFailure &failure) {
        showSaveError(failure);
        form().applyDoneRule(true);
    };
    if (isEditing()) {
        overlay->bind(container, editingLocationGroupNotifierProvider, onSaved, onFailed);
    } else {
        overlay->bind(container, addLocationGroupNotifierProvider, onSaved, onFailed);
    }

    doneButton()->setObjectName(isEditing() ? u"editingLocationGroupButtonKey"_s : u"addLocationGroupButtonKey"_s);
    connect(doneButton(), &QAbstractButton::clicked, this, &LocationGroupFormDialog::tapDoneButton);
    connect(cancelButton(), &QAbstractButton::clicked, this, &LocationGroupFormDialog::cancel);
    // The listener serves changes of the state, so the starting state is drawn here, once all
    // widgets exist: done button off, taken message hidden, no chips.
    render(form().state());
}

LocationGroupFormDialog::~LocationGroupFormDialog() = default;

QCoro::Task<std::optional<DialogActionType>>
LocationGroupFormDialog::open(Navigator &navigator, ProviderContainer &container, std::shared_ptr<LocationGroup> group)
{
    LocationGroupFormDialog *dialog = nullptr;
    if (group) {
        dialog = new EditingLocationGroupPage(container, std::move(group));
    } else {
        dialog = new AddLocationGroupPage(container);
    }
    return navigator.push<DialogActionType>(dialog, RouteOptions::dialog().withDismissable(false));
}

// Looked up on each call rather than stored, so the dialog keeps no reference to a notifier that
// is disposed of automatically.
LocationGroupFormNotifier &LocationGroupFormDialog::form() const
{
    return _container.notifier(locationGroupFormProvider);
}

// Qt sends a show event each time the widget is shown again, and _shownOnce keeps the later ones
// from asking for the fill. prefill has a guard of its own as well, so input typed since then is
// not overwritten.
void LocationGroupFormDialog::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    if (_shownOnce) {
        return;
    }
    _shownOnce = true;
    // The edit form takes its group's values once it shows, without enabling the done button.
    if (_group) {
        whileShown(this, [this] { form().prefill(*_group); });
    }
}

// kindRow installs this filter on the two kind labels. Only a left-button release on one of them
// is consumed; other events go on to FormDialog.
bool LocationGroupFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int kind = 0; kind < 2; ++kind) {
            if (watched == _kindLabels.at(kind)) {
                form().flipKind(kind);
                return true;
            }
        }
    }
    return FormDialog::eventFilter(watched, event);
}

// `kind` is the index into the state's kinds and into both widget arrays alike, so only 0 and 1
// are valid.
QWidget *LocationGroupFormDialog::kindRow(int kind)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QCheckBox;
    box->setObjectName(kind == LocationGroupFormNotifier::kDisplayKind ? u"displayKindCheckBox"_s
                                                                       : u"managementKindCheckBox"_s);
    // clicked fires for the user's clicks but not for setChecked, so render can set the box
    // without the value coming back here as an edit.
    connect(box, &QCheckBox::clicked, this, [this, kind](bool checked) { form().setKindChecked(kind, checked); });
    // A plain label, not the box's own text: a click on it flips the box as well.
    QLabel *label = AppStyle::kBody.label(form().state().kinds.at(kind).label);
    label->setObjectName(u"addLocationGroupCheckBoxLabelKey"_s);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    layout->addWidget(box);
    layout->addWidget(label);
    layout->addStretch();
    _kindBoxes.at(kind) = box;
    _kindLabels.at(kind) = label;
    return row;
}

void LocationGroupFormDialog::render(const LocationGroupFormState &state)
{
    _nameTaken->setVisible(state.nameTaken);
    for (int kind = 0; kind < 2; ++kind) {
        _kindBoxes.at(kind)->setChecked(state.kinds.at(kind).checked);
    }
    // With 15 bases chosen the box is disabled; removing one chip makes it usable again.
    _picker->setUsable(form().canChooseMore());
    showBases(state.chosen);
    showChips(state);
    doneButton()->setEnabled(state.doneEnabled);
}

// _offered and the item texts are rebuilt together, so item i names _offered[i]. The picked
// handler relies on this, and it keeps two bases with equal names apart.
void LocationGroupFormDialog::showBases(const QList<std::shared_ptr<Location>> &chosen)
{
    _offered = LocationGroupFormNotifier::offered(_allLocations, chosen);
    QStringList names;
    for (const std::shared_ptr<Location> &location : std::as_const(_offered)) {
        names << location->locationName;
    }
    _picker->setItems(names, -1);
}

void LocationGroupFormDialog::showChips(const LocationGroupFormState &state)
{
    // Compares pointers and order. A state that differs only in the name or a kind leaves the
    // chips alone, so they are not rebuilt on each keystroke.
    if (state.chosen == _shownChips) {
        return;
    }
    _shownChips = state.chosen;
    QLayout *layout = _chips->layout();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::shared_ptr<Location> &location : state.chosen) {
        auto *chip = new LocationChip(location->locationId, location->locationName);
        connect(chip, &LocationChip::tapped, this, [this](qint64 locationId) { form().remove(locationId); });
        layout->addWidget(chip);
    }
    // The chips may now wrap to more or fewer rows, so the surrounding layout is told to ask for
    // the size again.
    _chips->updateGeometry();
}

void LocationGroupFormDialog::tapDoneButton()
{
    // Without a navigator the form could not be closed after a save, so none is started.
    if (!Navigator::of(this)) {
        return;
    }
    form().setNameTaken(false);
    // The entity holds copies of the form's values, so nothing done to the form later changes the
    // request. Its id is set only when editing: group 7 gives 7, a new group gives no id.
    EditingLocationGroupEntity entity =
        form().entity(isEditing() ? std::optional(_group->locationGroupId) : std::nullopt);
    if (isEditing()) {
        detach(_container.notifier(editingLocationGroupNotifierProvider).modifyLocationGroup(std::move(entity)));
    } else {
        detach(_container.notifier(addLocationGroupNotifierProvider).addLocationGroup(std::move(entity)));
    }
}

void LocationGroupFormDialog::showSaveError(const ApiFailure &failure)
{
    Navigator *navigator = Navigator::of(this);
    // A taken name is marked under the name box instead of in a dialog. This only changes state,
    // so it needs no navigator.
    if (failure.isRefusal(ApiErrorType::locationGroupNameAlreadyInUse)) {
        form().setNameTaken(true);
        return;
    }
    // A change refused because account attributes refer to the group lists their names on a page.
    // Without a navigator this case falls through to the general error below.
    if (isEditing() && failure.isRefusal(ApiErrorType::locationGroupReferenceExist) && navigator != nullptr) {
        detach(ListErrorPage::show(
            *navigator,
            u"以下のアカウント属性にグループが紐づけられているため、\n種別を変更できません。\n紐づいているアカウント属性を確認してください。"_s,
            failure.additionalInfoList(ApiErrorAdditionalInfoKey::accoutAttributeNames), false));
        return;
    }
    // The navigator is looked up anew inside the callback, since the one found above need not
    // still hold when it runs.
    whileShown(this, [this] {
        if (Navigator *shownOn = Navigator::of(this)) {
            detach(ErrorDialog::show(*shownOn, ErrorDialogType::error, isEditing()));
        }
    });
}

// The cancel result makes LocationGroupPage skip its reload; the input is given up without a
// question.
void LocationGroupFormDialog::cancel()
{
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, DialogActionType::cancel);
    }
}

// The null group is what keeps isEditing() false for the life of this dialog. Both page classes
// add no behaviour; titles, object names and the save notifier follow from the group alone.
AddLocationGroupPage::AddLocationGroupPage(ProviderContainer &container) : LocationGroupFormDialog(container, nullptr)
{}

AddLocationGroupPage::~AddLocationGroupPage() = default;

EditingLocationGroupPage::EditingLocationGroupPage(ProviderContainer &container, std::shared_ptr<LocationGroup> group)
    : LocationGroupFormDialog(container, std::move(group))
{}

EditingLocationGroupPage::~EditingLocationGroupPage() = default;

} // namespace hv
