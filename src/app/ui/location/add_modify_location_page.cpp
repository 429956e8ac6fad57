/*
 * Builds the dialog that registers or changes a location and ties its boxes to a form notifier
 * holding the typed values. Changes of the form come back through onFormChanged(), which updates
 * the done button and the prefecture box. The done button hands the form's state to the save
 * notifier, and the overlay's binding leads the outcome to onSaved() or onFailed(). Saving and
 * cancelling both close the dialog and then clear the form.
 */
#include "ui/location/add_modify_location_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/constant/dialog_action_type.h"
#include "common/constant/error_dialog_type.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "state/form/text_controller.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/location/add_modify_location_notifier.h"
#include "ui/location/editing_location_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kAddModifyLocationNumberBoxWidth = 88;
constexpr int kCodeBoxWidth = 160;
constexpr int kAddModifyLocationRowGap = 8;
// Nine digits reach 999999999, below the signed 32-bit limit of 2147483647, which ten digits could
// pass.
constexpr int kFlightSpeedDigits = 9;

} // namespace

// location is only tested for null, to pick the title and the button text. The values in the boxes
// come from the form notifier, so for an edit that must be filled separately.
AddModifyLocationPage::AddModifyLocationPage(ProviderContainer &container, std::shared_ptr<const Location> location,
                                             QWidget *parent)
    : FormDialog(location ? u"拠点を編集"_s : u"拠点を登録"_s, location ? u"変更する"_s : u"登録する"_s,
                 FormBody::oneColumn(), parent),
      _container(container)
{
    setObjectName(u"addModifyLocationPage"_s);
    // Listening keeps the form alive even for a dialog opened without the list page.
    _formState = container.listen(editingLocationProvider, [this](const auto &, const auto &) { onFormChanged(); });
    // Held in a QPointer, which turns null when the notifier is deleted; the handlers test it
    // before use.
    _form = &container.notifier(editingLocationProvider);
    // The callback uses _nameInUse, which buildFields() creates next, so the provider must not
    // change between the two.
    _nameInUseState = container.listen(errorLocationAlreadyExistProvider,
                                       [this](bool, bool shown) { _nameInUse->setVisible(shown); });
    buildFields();
    // The starting value is applied by hand, now that the label exists; the listener covers later
    // changes.
    _nameInUse->setVisible(container.read(errorLocationAlreadyExistProvider));

    overlay()->bind(
        container, addModifyLocationProvider, [this](const auto &) { onSaved(); },
        [this](const ApiFailure &failure) { onFailed(failure); });
    connect(doneButton(), &GradientButton::clicked, this, [this] {
        if (!_form) {
            return;
        }
        // Hides the line left by an earlier refusal, so it does not stay up during the new
        // attempt.
        _container.set(errorLocationAlreadyExistProvider, false);
        // The state is passed by value, so later edits do not alter the request under way.
        detach(_container.notifier(addModifyLocationProvider).didTapAddOrModifyButton(_form->state()));
    });
    connect(cancelButton(), &OutlinedButton::clicked, this, &AddModifyLocationPage::cancel);
    // Brings the button in line with the form at the start. _prefectures is still empty here, so
    // the prefecture is selected only by showPrefectures() below.
    onFormChanged();
    _prefectureList = container.listen(addModifyLocationPrefecturesProvider,
                                       [this](const auto &, const auto &next) { showPrefectures(next); });
    // Covers a list that is loaded already; the listener above covers one that arrives later.
    showPrefectures(container.read(addModifyLocationPrefecturesProvider));
}

AddModifyLocationPage::~AddModifyLocationPage() = default;

RouteOptions AddModifyLocationPage::routeOptions()
{
    return RouteOptions::dialog().withDismissable(false);
}

// Needs _form set, as it dereferences it without a test. The order of the addField() calls is the
// order of the rows.
void AddModifyLocationPage::buildFields()
{
    EditingLocationNotifier &form = *_form;
    QLineEdit *name = textBox(u"拠点名を入力してください"_s);
    name->setObjectName(u"locationNameInput"_s);
    LineEditBinder::bind(name, form.nameEditController());
    addField(u"拠点名"_s, name);

    _nameInUse = AppStyle::kFormError.label(u"※この拠点名はすでに登録されています"_s);
    _nameInUse->setObjectName(u"locationNameInUse"_s);
    addToColumn(_nameInUse);

    _prefecture = dropdown(u"都道府県を選択してください"_s);
    _prefecture->setObjectName(u"prefectureDropdown"_s);
    // QComboBox emits activated only for a choice by the user, so setCurrentIndex() in
    // selectPrefecture() does not write back into the form.
    connect(_prefecture, &QComboBox::activated, this, &AddModifyLocationPage::onPrefectureActivated);
    addField(u"都道府県"_s, _prefecture);

    QLineEdit *hospital = textBox(u"基地名、病院名を入力してください"_s);
    hospital->setObjectName(u"baseHospitalNameInput"_s);
    LineEditBinder::bind(hospital, form.hospitalEditController());
    addField(u"基地病院等"_s, hospital);

    addField(u"緯度（北緯）"_s, coordinateRow(u"latitude"_s, 0));
    addField(u"経度（東経）"_s, coordinateRow(u"longitude"_s, 3));

    auto *codes = new QWidget;
    auto *codeRow = new QHBoxLayout(codes);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(kAddModifyLocationRowGap);
    // No maxLength: it would cut "A1" to "A" before the filter could empty the box.
    QLineEdit *major = textBox(u"大分類"_s, kCodeBoxWidth);
    major->setObjectName(u"managementCodeMajorInput"_s);
    LineEditBinder::bind(major, form.majorManagementCodeEditController(), nullptr, InputFilters::managementCode());
    QLineEdit *sub = textBox(u"小分類"_s, kCodeBoxWidth);
    sub->setObjectName(u"managementCodeSubInput"_s);
    LineEditBinder::bind(sub, form.subManagementCodeEditController(), nullptr, InputFilters::managementCode());
    codeRow->addWidget(major);
    codeRow->addWidget(sub);
    codeRow->addStretch(1);
    addField(u"管理コード"_s, codes);

    QLineEdit *speed = textBox(u"飛行速度を入力してください"_s);
    speed->setObjectName(u"flightSpeedInput"_s);
    // Only a hint to input methods such as an on-screen keyboard; the filter in the binding also
    // covers other typing.
    speed->setInputMethodHints(Qt::ImhDigitsOnly);
    LineEditBinder::bind(speed, form.flightSpeedEditController(), form.flightSpeedFocusNode(),
                         InputFilters::digitsOnly(kFlightSpeedDigits));
    addField(u"飛行速度（Kt）"_s, speed);
}

QWidget *AddModifyLocationPage::coordinateRow(const QString &keyPrefix, int first)
{
    EditingLocationNotifier &form = *_form;
    // 0 picks the latitude boxes and any other value the longitude ones; buildFields() passes 3
    // for those. Controllers and focus nodes must keep the same degree, minute, second order.
    if (first == 0) {
        // The FormDialog:: prefix is needed: this class's own coordinateRow hides the base's, so a
        // plain call would not find it.
        return FormDialog::coordinateRow(
            keyPrefix,
            {form.latitudeDegEditController(), form.latitudeMinEditController(), form.latitudeSecEditController()},
            {form.latitudeDegFocusNode(), form.latitudeMinFocusNode(), form.latitudeSecFocusNode()},
            kAddModifyLocationNumberBoxWidth, kAddModifyLocationRowGap);
    }
    return FormDialog::coordinateRow(
        keyPrefix,
        {form.longitudeDegEditController(), form.longitudeMinEditController(), form.longitudeSecEditController()},
        {form.longitudeDegFocusNode(), form.longitudeMinFocusNode(), form.longitudeSecFocusNode()},
        kAddModifyLocationNumberBoxWidth, kAddModifyLocationRowGap);
}

void AddModifyLocationPage::onFormChanged()
{
    if (_form) {
        doneButton()->setEnabled(_form->state().isReadyToSend);
        selectPrefecture();
    }
}

void AddModifyLocationPage::onSaved()
{
    Navigator *navigator = Navigator::of(this);
    if (navigator) {
        // Closes without a value, unlike cancel(), which passes DialogActionType::cancel.
        navigator->close(this);
    }
    if (_form) {
        // Null clears the form, so these values do not turn up in a later dialog that shares it.
        _form->setupEditingLocation(nullptr);
    }
    // Only a list someone shows is reloaded.
    if (_container.exists(locationNotifierProvider)) {
        detach(_container.notifier(locationNotifierProvider).fetchLocations());
    }
}

void AddModifyLocationPage::onFailed(const ApiFailure &failure)
{
    if (_form) {
        _form->disable();
    }
    if (failure.isRefusal(ApiErrorType::locationNameAlreadyInUse)) {
        // The label is not touched here: the listener on this provider shows it. Returning next
        // keeps the error dialog away.
        _container.set(errorLocationAlreadyExistProvider, true);
        return;
    }
    // Anything else, a reply that did not decode included, is the generic failure.
    if (Navigator *navigator = Navigator::of(this)) {
        detach(ErrorDialog::show(*navigator, ErrorDialogType::error, false));
    }
}

void AddModifyLocationPage::cancel()
{
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, DialogActionType::cancel);
    }
    if (_form) {
        _form->setupEditingLocation(nullptr);
    }
}

void AddModifyLocationPage::showPrefectures(const QList<std::shared_ptr<Prefecture>> &prefectures)
{
    // Row i of the box must stay entry i of this list, since selectPrefecture() and
    // onPrefectureActivated() use one index for both.
    _prefectures = prefectures;
    _prefecture->clear();
    for (const std::shared_ptr<Prefecture> &prefecture : prefectures) {
        _prefecture->addItem(prefecture->prefectureName);
    }
    // Needed even though the form has not changed: clear() dropped the selection, and filling an
    // empty box can select its first row.
    selectPrefecture();
}

void AddModifyLocationPage::selectPrefecture()
{
    const std::optional<QString> code = _form ? _form->state().prefectureCode : std::nullopt;
    int index = -1;
    // With codes 01, 02, 03 and the form at 02, index becomes 1. Without a code the loop does not
    // run, and a code missing from the list, as while it is still loading, also leaves -1.
    for (int i = 0; code && i < _prefectures.size(); ++i) {
        if (_prefectures.at(i)->prefectureCode == *code) {
            index = i;
            break;
        }
    }
    // At -1 the box shows its hint.
    if (_prefecture->currentIndex() != index) {
        _prefecture->setCurrentIndex(index);
    }
}

void AddModifyLocationPage::onPrefectureActivated(int index)
{
    // Guards the at() below, which requires an index inside the list.
    if (_form && index >= 0 && index < _prefectures.size()) {
        _form->onPrefectureChanged(*_prefectures.at(index));
    }
}

} // namespace hv
