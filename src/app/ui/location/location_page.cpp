/*
 * Shows the bases in a list and opens the dialogs that add, edit and delete them. The list is
 * bound to locationNotifierProvider, and fetchLocations asks that provider's notifier to load.
 * Adding and editing share openForm, told apart by a null base, and one form state that the page
 * holds through _form. Deletion runs as a coroutine that waits for its dialog and then reloads,
 * provided the page still exists.
 */
#include "ui/location/location_page.h"

#include <QPointer>

#include "common/constant/dialog_action_type.h"
#include "common/util/log.h"
#include "state/detach.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/location/add_modify_location_page.h"
#include "ui/location/delete_location_page.h"
#include "ui/location/editing_location_notifier.h"
#include "ui/location/location_texts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Narrower than the gap of 6 in the deletion dialog.
constexpr int kLocationListBlanks = 4;

// Names and sizes of the columns, in the order of locationCells; a column added, removed or moved
// in one list needs the same change in the other.
QList<ListColumn> locationColumns()
{
    return {
        {u"locationName"_s, 0, 3},           {u"prefectureName"_s, 96}, {u"baseHospitalName"_s, 0, 3},
        {u"latitudeDmslongitudeDms"_s, 184}, {u"managementCode"_s, 96}, {u"flightSpeed"_s, 112},
    };
}

// Heading and text of each column. The two LocationTexts functions passed by address already take
// just a base; managementCode needs a lambda to supply the blanks.
QList<RecordColumn<Location>> locationCells()
{
    using Column = RecordColumn<Location>;
    return {
        Column::text(u"拠点名"_s, [](const Location &location) { return location.locationName; }),
        Column::text(u"都道府県"_s,
                     [](const Location &location) { return location.prefectureName.value_or(QString()); }),
        Column::text(u"基地病院等"_s,
                     [](const Location &location) { return location.baseHospitalName.value_or(QString()); }),
        Column::text(u"基地情報（緯度経度）"_s, &LocationTexts::coordinates),
        Column::text(
            u"管理コード"_s,
            [](const Location &location) { return LocationTexts::managementCode(location, kLocationListBlanks); }),
        Column::text(u"飛行速度（Kt）"_s, &LocationTexts::flightSpeed),
    };
}

} // namespace

LocationPage::LocationPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _list(new ManagementListView(u"拠点管理"_s, locationColumns()))
{
    setObjectName(u"locationPage"_s);
    // One form for every dialog opened from here.
    _form = container.listen(editingLocationProvider, [](const auto &, const auto &) {});
    _list->setListName(u"locationList"_s);
    _list->setRegisterButtonName(u"registerButton"_s);
    _list->setRowButtonNames(u"editButton"_s, u"deleteButton"_s);
    _list->bindRecords(
        container, locationNotifierProvider, locationCells(), [this] { fetchLocations(); },
        [this](const std::shared_ptr<Location> &location) { openForm(location); },
        [this](const std::shared_ptr<Location> &location) { detach(openDeletion(location)); });
    // A null base means a new one.
    connect(_list, &ManagementListView::registerClicked, this, [this] { openForm(nullptr); });
    RowMenuBar::frame(this, container, _list, u"拠点管理"_s);
}

LocationPage::~LocationPage() = default;

// Opens the form dialog and then, for an existing base, fills the shared form from it. With null
// nothing is filled here. Without a navigator neither step happens.
void LocationPage::openForm(const std::shared_ptr<const Location> &location)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        return;
    }
    // The dialog reloads the list itself after a save; its closing needs nothing here.
    navigator->open(new AddModifyLocationPage(_container, location), AddModifyLocationPage::routeOptions());
    if (location) {
        _container.notifier(editingLocationProvider).setupEditingLocation(location);
    }
}

// The base is taken by value because the coroutine outlives the call; a reference could dangle
// while the dialog is open.
QCoro::Task<> LocationPage::openDeletion(std::shared_ptr<const Location> location)
{
    // The page may be destroyed while the dialog is open, and this pointer then turns null.
    const QPointer<LocationPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // Taken before the dialog opens and asked once it has closed.
    const ManagementListView::AfterDialog after = _list->afterDialog();
    co_await DeleteLocationPage::open(_container, *navigator, std::move(location));
    // `self` has to be tested before any member is used again, since `this` may be gone after the
    // wait.
    if (!self || !after.mayReload()) {
        co_return;
    }
    // Cancelled or not: the server may have changed meanwhile.
    log.info(u"拠点一覧取得APIを再実行 → 表示"_s);
    fetchLocations();
}

// Starts the load without waiting for it; the list gets the result through its binding to the
// provider.
void LocationPage::fetchLocations()
{
    detach(_container.notifier(locationNotifierProvider).fetchLocations());
}

} // namespace hv
