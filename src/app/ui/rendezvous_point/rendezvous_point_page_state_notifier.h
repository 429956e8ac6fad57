#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/location.h"
#include "model/entity/location_group.h"
#include "model/entity/rendezvous_point_search.h"
#include "model/entity/user.h"
#include "state/form/text_controller.h"
#include "state/provider.h"
#include "ui/rendezvous_point/location_range_notifier.h"

namespace hv {

enum class GpsSortType { none, asc, desc };

// One row's tick, in the order the rows were ticked (the bulk deletion sends the ids in that order).
struct RowSelection {
    std::optional<qint64> id;
    bool ticked = false;

    bool operator==(const RowSelection &) const = default;
};

// The management page's conditions, pager, sort and selection.
struct RendezvousPointPageValue {
    // Shown page, from 1; 0 after a reply without rows.
    qint64 nowPage = 0;
    qint64 _totalPages = 0;
    GpsSortType gpsSortType = GpsSortType::none;
    QList<RowSelection> selectedRendezvousPoints;
    bool allRpSelected = false;
    bool _noSearchResultError = false;
    // Nothing chosen: id 0 and no name.
    std::shared_ptr<const LocationGroup> _locationGroup;
    // The blank location (id -1, no name) stands for no base.
    std::shared_ptr<const Location> _location;
    QString _fireHeadquarter;
    bool _fireHeadquarterEnable = false;

    [[nodiscard]] bool isSelected(std::optional<qint64> id) const;
    // The ticked ids in tick order, without the null id.
    [[nodiscard]] QList<qint64> selectedIds() const;
};

// The only writer of the management page's state. It lives as long as the page: created with the page, it runs
// the first search by the signed-in user's role; when an update of the offline store announces changed
// rendezvous points it searches again with the current conditions and page (not while its own pull after a
// change stores: the search beside that pull shows it). After each reply it sets the pager and the no-result
// flag on the next turn, once the list has shown the rows.
class RendezvousPointPageState final : public Notifier<RendezvousPointPageValue>, public LocationRangeChoice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointPageState)

public:
    explicit RendezvousPointPageState(Ref ref);
    ~RendezvousPointPageState() override;

    [[nodiscard]] const std::shared_ptr<User> &user() const { return _user; }
    [[nodiscard]] const User *rangeUser() const override { return _user.get(); }
    [[nodiscard]] std::shared_ptr<const LocationGroup> chosenLocationGroup() const override
    {
        return state()._locationGroup;
    }
    [[nodiscard]] std::shared_ptr<const Location> chosenLocation() const override { return state()._location; }

    TextController &_gpsTextController() { return *_gps; }
    TextController &_rpNameTextController() { return *_rpName; }
    TextController &_addressTextController() { return *_address; }

    // Page 1 of the user's group (none for a data administrator), without further conditions.
    void _initData();
    // Searches the shown page (1 for none) with the conditions and sort, and clears the selection.
    void searchLocations();
    // "検索": page 1.
    void search();

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // none -> asc -> desc -> none, from page 1.
    void toggleGpsSort();

    void toggleRow(std::optional<qint64> id);
    void toggleAllRows();

    // A data administrator's pick; a group with bases resets the base, "全拠点グループ" loads every base again.
    void chooseLocationGroup(std::shared_ptr<const LocationGroup> group) override;
    // Loads the base's fire headquarters when it is one (id above 0).
    void chooseLocation(std::shared_ptr<const Location> location) override;
    void chooseFireHeadquarter(QString name);
    // The fire headquarters of the chosen base again, after a failed load.
    void retryFireHeadquarters();

    // After a change on the server (a deletion, a registration): the shown page again, and the change list
    // pulled into the local copy without waiting for it.
    void searchAfterChange();
    // After a bulk registration: page 1 again, and the pull.
    void searchFirstPageAfterChange();
    void fetchRendevousPointsDiff();
    // Before the detail opens from a row: its attachment checks start afresh, as on the map.
    void prepareDetail();

private:
    QCoro::Task<> pullAfterChange();
    // Whether the page's own pull is storing its change list now (and bumping the announcement).
    [[nodiscard]] bool ownPullStores() const;
    void update(const std::function<void(RendezvousPointPageValue &)> &change);
    void applyInitialGroup(const QList<std::shared_ptr<LocationGroup>> &groups);
    void showReply(const ApiSearchRendezvousPoint &reply);
    [[nodiscard]] RendezvousPointSearch request() const;

    bool updateShouldNotify(const RendezvousPointPageValue &, const RendezvousPointPageValue &) const override
    {
        return true;
    }

    Ref _ref;
    std::shared_ptr<User> _user;
    std::unique_ptr<TextController> _gps;
    std::unique_ptr<TextController> _rpName;
    std::unique_ptr<TextController> _address;
    // The page's own pulls on their way: the search beside each already shows what it stores.
    int _ownPulls = 0;
};

// Disposed with the page.
inline constexpr NotifierProvider<RendezvousPointPageState> rendezvousPointPageStateProvider{
    ProviderLifetime::autoDispose};

// At least one row ticked.
inline constexpr Provider<bool> enableMultiDeleteProvider{
    [](Ref ref) { return !ref.watch(rendezvousPointPageStateProvider).selectedIds().isEmpty(); },
    ProviderLifetime::autoDispose};
inline constexpr Provider<QList<qint64>> selectedRendezvousPointIdsProvider{
    [](Ref ref) { return ref.watch(rendezvousPointPageStateProvider).selectedIds(); }, ProviderLifetime::autoDispose};

// The row an edit started from, to scroll back to once the list shows the page again.
inline constexpr StateProvider<std::optional<qint64>> lastEditedRendezvousPointIdProvider{
    [](Ref) { return std::optional<qint64>(); }};

} // namespace hv
