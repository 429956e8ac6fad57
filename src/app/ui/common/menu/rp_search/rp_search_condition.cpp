/*
 * Builds the search form and keeps its controls in step with one shared state. A user's choice
 * goes from a control's signal to the condition notifier, the notifier publishes a new state, and
 * render() rewrites the controls from it; the widget keeps no copy of the conditions. For this to
 * settle, render() must not set off the handlers, so it blocks signals or relies on signals that
 * only user input raises. Showing the form or a change of the signed-in user queues the default
 * group, until the route is removed and the subscriptions are dropped.
 */
#include "ui/common/menu/rp_search/rp_search_condition.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/panel_dropdown.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/menu/stack_menu_white_title.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QSize kRpSearchConditionControlSize(224, 42);
constexpr int kRpSearchConditionRowGap = 12;
constexpr int kRpSearchConditionButtonWidth = 160;
constexpr int kRpSearchConditionSearchIconSize = 24;

const QString kAllGroups = u"全拠点グループ"_s;
// Must equal the value the notifier compares with, since it travels there as item data and comes
// back in the state.
const QString kRpSearchConditionNoChoice = u"-1"_s;

QString controlStyle()
{
    return panelInputStyleSheet(u"QLineEdit"_s) +
           u"QCheckBox { color: white; font-size: 16px; spacing: 10px; }"
           u"QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid white; border-radius: 3px; }"
           u"QCheckBox::indicator:checked { background: #0085FF; }"_s;
}

// Replaces the items without telling the listeners: only the user's choices act.
void fill(QComboBox *box, const QList<std::pair<QString, QString>> &items, int current)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const auto &[label, data] : items) {
        box->addItem(label, data);
    }
    box->setCurrentIndex(current);
}

// The item whose data is `data`, or -1 (no selection).
int indexOf(const QList<std::pair<QString, QString>> &items, const QString &data)
{
    // The first match wins, so of two items with the same data only the earlier one can be shown
    // as selected.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).second == data) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

RpSearchCondition::RpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton,
                                     QWidget *parent)
    : QWidget(parent), _container(container), _onTapResetButton(std::move(onTapResetButton)),
      _group(panelDropdown(u"locationGroupDropdown"_s, kRpSearchConditionControlSize)),
      _location(panelDropdown(u"locationDropdown"_s, kRpSearchConditionControlSize)),
      _prefecture(panelDropdown(u"prefecturesDropdown"_s, kRpSearchConditionControlSize)),
      _fireHeadquarters(panelDropdown(u"fireheadeDropdown"_s, kRpSearchConditionControlSize)),
      _city(panelDropdown(u"citiesDropdown"_s, kRpSearchConditionControlSize)), _gpsNumber(new QLineEdit),
      _name(new QLineEdit), _type(panelDropdown(u"typeDropdown"_s, kRpSearchConditionControlSize)),
      _status(new QCheckBox(u"一時停止ステータスを非表示"_s)),
      _search(new GradientButton(u"検索"_s, kRpSearchConditionButtonWidth))
{
    setObjectName(u"rpSearchCondition"_s);
    setStyleSheet(controlStyle());
    for (QLineEdit *field : {_gpsNumber, _name}) {
        field->setFixedSize(kRpSearchConditionControlSize);
        field->setAlignment(Qt::AlignCenter);
    }
    _gpsNumber->setObjectName(u"gpsNumberField"_s);
    _name->setObjectName(u"rpNameField"_s);
    _status->setObjectName(u"statusCheckBox"_s);

    auto *rows = new QWidget;
    rows->setObjectName(u"rpSearchRows"_s);
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(kRpSearchConditionRowGap);
    const QList<std::pair<QString, QWidget *>> labelled{{u"利用拠点\nグループ："_s, _group},
                                                        {u"拠点："_s, _location},
                                                        {u"都道府県："_s, _prefecture},
                                                        {u"管轄消防本部："_s, _fireHeadquarters},
                                                        {u"市区町村："_s, _city},
                                                        {u"GPS番号："_s, _gpsNumber},
                                                        {u"RP名称："_s, _name},
                                                        {u"RP種別："_s, _type}};
    int row = 0;
    for (const auto &[text, control] : labelled) {
        // Only a label with a line break, here the first one, is built by kMapPanelLabel; the
        // others use the menu's title style.
        QWidget *label = text.contains(u'\n') ? static_cast<QWidget *>(AppStyle::kMapPanelLabel.label(text))
                                              : stackMenuWhiteTitle(text, 16, QFont::Normal);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, Qt::AlignRight);
        ++row;
    }
    // After the eight labelled rows `row` is 8, so the check box takes the ninth grid row and
    // spans both columns.
    grid->addWidget(_status, row, 0, 1, 2);
    auto *scroll = new QScrollArea;
    // The scroll area takes ownership of `rows`, so it needs no other parent.
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(
        u"QScrollArea, #qt_scrollarea_viewport, #qt_scrollarea_viewport > QWidget { background: transparent; }"_s);

    auto *reset = new OutlinedButton(u"リセット"_s, AppStyle::blackFontButton(), AppStyle::kBodyBold);
    reset->setObjectName(u"rpResetButton"_s);
    _search->setObjectName(u"rpSearchButton"_s);
    _search->setIcon(HovantaIcons::icon(HovantaIcons::search, kRpSearchConditionSearchIconSize, AppStyle::kWhite));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(_search);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll, 1);
    column->addLayout(buttons);

    // These items carry no data, so the type is stored and matched by its text: relabelling an
    // item changes both what selectType() receives and what render() looks for.
    _type->addItems({QString(), u"医療機関RP"_s, u"高速道路RP"_s});

    RpSearchConditionNotifier &form = container.notifier(rpSearchConditionProvider);
    // activated is raised only when the user picks an item, and also when it is the current one,
    // so picking the same group again still clears the choices that depend on it.
    connect(_group, &QComboBox::activated, this,
            [this, &form](int index) { form.selectLocationGroup(_group->itemData(index).toString()); });
    connect(_location, &QComboBox::activated, this,
            [this, &form](int index) { form.selectLocation(_location->itemData(index).toString()); });
    // Row 0 is the blank item: its data sets the code to "-1" while the name goes out empty, so
    // code and name return to "no choice" together. The city handler follows the same rule.
    connect(_prefecture, &QComboBox::activated, this, [this, &form](int index) {
        form.selectPrefecture(_prefecture->itemData(index).toString(),
                              index == 0 ? QString() : _prefecture->itemText(index));
    });
    connect(_fireHeadquarters, &QComboBox::activated, this,
            [this, &form](int index) { form.selectFireHeadquarters(_fireHeadquarters->itemData(index).toString()); });
    connect(_city, &QComboBox::activated, this, [this, &form](int index) {
        form.selectCity(_city->itemData(index).toString(), index == 0 ? QString() : _city->itemText(index));
    });
    connect(_type, &QComboBox::activated, this, [this, &form](int index) { form.selectType(_type->itemText(index)); });
    // Typed text counts once committed: textEdited does not fire while an input method composes.
    connect(_gpsNumber, &QLineEdit::textEdited, this, [&form](const QString &text) { form.setGpsNumber(text); });
    // textEdited is not raised by setText(), so render() can write a field without the text coming
    // back here as input.
    connect(_name, &QLineEdit::textEdited, this, [&form](const QString &text) { form.setName(text); });
    // toggleStatus() flips the state instead of taking the box's value, which works because
    // render() keeps the two equal. setChecked() does not raise clicked, so rendering cannot flip
    // it back.
    connect(_status, &QCheckBox::clicked, this, [&form] { form.toggleStatus(); });
    // The callback may be empty, and calling an empty std::function throws. Passing false to
    // reset() brings back the signed-in user's default group instead of leaving the group unset.
    connect(reset, &InkButton::clicked, this, [this] {
        if (_onTapResetButton) {
            _onTapResetButton();
        }
        _container.notifier(rpSearchConditionProvider).reset(false);
    });
    connect(_search, &InkButton::clicked, this, [this] { _container.notifier(rpSearchConditionProvider).search(); });

    // One handler serves all these providers: the lists depend on each other's choices, so a
    // change in one redraws the whole form.
    const auto rerender = [this](const auto &, const auto &) { render(); };
    _subscriptions.push_back(container.listen(rpSearchConditionProvider, rerender));
    _subscriptions.push_back(container.listen(rpSearchLocationGroupsProvider, rerender));
    _subscriptions.push_back(container.listen(_rpLocationNameInLocationGroupStateProvider, rerender));
    _subscriptions.push_back(container.listen(_prefecturesInLocationProvider, rerender));
    _subscriptions.push_back(container.listen(_fireHeadquarterProvider, rerender));
    _subscriptions.push_back(container.listen(_citiesListProvider, rerender));
    _subscriptions.push_back(container.listen(_enalbeFireHeadquarterProvider, rerender));
    _subscriptions.push_back(container.listen(_enalbeCityProvider, rerender));
    // A new user needs no render of its own: if the default group changes the state, the form
    // hears of it through rpSearchConditionProvider.
    _subscriptions.push_back(
        container.listen(loginUserProvider, [this](const auto &, const auto &) { queueDefaultGroup(); }));
    // Shows the state that already exists, which another form may have filled in before this one
    // was built.
    render();
}

RpSearchCondition::~RpSearchCondition() = default;

void RpSearchCondition::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A false result leaves the flag unset, so the next show tries again; once registered, showing
    // the form repeatedly adds no second callback.
    if (!_watchingRoute) {
        _watchingRoute = Navigator::whenRouteRemoved(this, [this] {
            _routeClosed = true;
            // Without subscriptions, later provider changes no longer redraw a form that is only
            // waiting to be deleted.
            _subscriptions.clear();
        });
    }
    queueDefaultGroup();
}

void RpSearchCondition::queueDefaultGroup()
{
    // Deferred: the signed-in user's attribute may still be completed in place.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires and not when it is queued, since the route may close in
        // between. The form is the timer's context object, so destroying it cancels the call.
        if (!_routeClosed) {
            _container.notifier(rpSearchConditionProvider).applyDefaultGroup();
        }
    });
}

void RpSearchCondition::render()
{
    // One copy of the state serves the whole pass. The lists are rebuilt from scratch each time,
    // so a selection survives only if its data is found again in the new items.
    const RpSearchConditionState state = _container.read(rpSearchConditionProvider);

    QList<std::pair<QString, QString>> groups{{kAllGroups, kRpSearchConditionNoChoice}};
    for (const auto &group : _container.read(rpSearchLocationGroupsProvider)) {
        groups.append({group->locationGroupName, QString::number(group->locationGroupId)});
    }
    // An empty code means that no default has been applied yet. It is shown as all groups but
    // stays empty in the state, so applyDefaultGroup() can still fill it.
    const QString groupCode =
        state.selectedLocationGroupCode.isEmpty() ? kRpSearchConditionNoChoice : state.selectedLocationGroupCode;
    // A code whose group is not in the list gives index -1 and an unselected box; a later render
    // selects it once the group is listed.
    fill(_group, groups, indexOf(groups, groupCode));

    QList<std::pair<QString, QString>> locations{{QString(), QString()}};
    for (const QString &name : _container.read(_rpLocationNameInLocationGroupStateProvider)) {
        locations.append({name, name});
    }
    // An empty name would match the blank row 0, so it is mapped to -1 first and the box shows no
    // selection at all. The fire headquarters below are handled the same way.
    fill(_location, locations,
         state.selectedLocationName.isEmpty() ? -1 : indexOf(locations, state.selectedLocationName));

    QList<std::pair<QString, QString>> prefectures{{QString(), kRpSearchConditionNoChoice}};
    for (const auto &prefecture : _container.read(_prefecturesInLocationProvider)) {
        prefectures.append({prefecture->prefectureName, prefecture->prefectureCode});
    }
    // Here "no choice" is "-1", which is the data of row 0, so the blank item is selected rather
    // than nothing.
    fill(_prefecture, prefectures, indexOf(prefectures, state.selectedPrefectureCode));

    QList<std::pair<QString, QString>> headquarters{{QString(), QString()}};
    for (const QString &name : _container.read(_fireHeadquarterProvider)) {
        headquarters.append({name, name});
    }
    fill(_fireHeadquarters, headquarters,
         state.rpFireHeadquartersNameState.isEmpty() ? -1 : indexOf(headquarters, state.rpFireHeadquartersNameState));
    _fireHeadquarters->setEnabled(_container.read(_enalbeFireHeadquarterProvider));

    const bool cityEnabled = _container.read(_enalbeCityProvider);
    QList<std::pair<QString, QString>> cities{{QString(), kRpSearchConditionNoChoice}};
    for (const auto &city : _container.read(_citiesListProvider)) {
        cities.append({city->cityName, city->cityCode});
    }
    // A disabled city box falls back to the blank row 0 whatever code the state holds. When
    // enabled, a code missing from the list leaves it unselected.
    fill(_city, cities, cityEnabled ? indexOf(cities, state.selectedCityCode) : 0);
    _city->setEnabled(cityEnabled);

    {
        // The items are fixed, so only the index is set; a label that matches none of them gives
        // -1 and clears the selection.
        const QSignalBlocker blocker(_type);
        _type->setCurrentIndex(_type->findText(state.rpTypeState));
    }
    // Typing in a field changes the state, which leads straight back here. setText() moves the
    // cursor to the end, so writing an equal text would make the cursor jump while the user edits
    // in the middle.
    if (_gpsNumber->text() != state.rpGpsNumberControllerState) {
        _gpsNumber->setText(state.rpGpsNumberControllerState);
    }
    if (_name->text() != state.rpNameControllerState) {
        _name->setText(state.rpNameControllerState);
    }
    _status->setChecked(state.rpStatus);
    // A search waiting for the first index of the stored points.
    _search->setEnabled(!state.searchPending);
    _search->setCursor(state.searchPending ? Qt::BusyCursor : Qt::PointingHandCursor);
}

QWidget *rpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton)
{
    // Created without a parent, so the caller has to place it in a layout or under a parent that
    // will delete it.
    return new RpSearchCondition(container, std::move(onTapResetButton));
}

} // namespace hv
