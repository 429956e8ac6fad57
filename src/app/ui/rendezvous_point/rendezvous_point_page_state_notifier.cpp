/*
 * Holds the conditions, the page number, the sort and the ticks of the management page, and turns
 * them into server searches. Choosing a condition only edits the value; a search starts from
 * search, the pager, the sort, a reported change of the points or a finished dialog.
 * searchLocations builds the request from the value and the text controllers and hands it to
 * RendezvousPointNotifier, whose reply returns through the listener in the constructor to
 * showReply. After a change made on the page, a pull into the local store runs beside the search,
 * and _ownPulls keeps that pull from causing a second search.
 */
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

#include <utility>

#include <QPointer>
#include <QTimer>

#include "common/util/log.h"
#include "state/change_announcements.h"
#include "state/detach.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/rendezvous_point/fire_headquarters_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// An id of 0 or less means no filter in a request: 12 stays 12, while 0 and -1 become no value.
std::optional<qint64> idAboveZero(qint64 id)
{
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

// Gives the sort value of a request. Unsorted gives 0, the same value that the first search sends.
qint64 sortCode(GpsSortType sort)
{
    switch (sort) {
    case GpsSortType::asc:
        return 3;
    case GpsSortType::desc:
        return 4;
    case GpsSortType::none:
        break;
    }
    return 0;
}

// The group and the location start as blank objects, not null, because request() reads their ids
// without a null check.
RendezvousPointPageValue rpPageStateInitialValue()
{
    RendezvousPointPageValue value;
    value._locationGroup = std::make_shared<const LocationGroup>();
    value._location = blankLocation();
    return value;
}

} // namespace

// A row that was never ticked has no entry and counts as not ticked, the same as an entry whose
// tick was taken back.
bool RendezvousPointPageValue::isSelected(std::optional<qint64> id) const
{
    for (const RowSelection &row : selectedRendezvousPoints) {
        if (row.id == id) {
            return row.ticked;
        }
    }
    return false;
}

// Entries stay in the list after they are unticked, so the tick has to be checked here. Rows
// without an id are left out, since there is nothing to delete them by.
QList<qint64> RendezvousPointPageValue::selectedIds() const
{
    QList<qint64> ids;
    for (const RowSelection &row : selectedRendezvousPoints) {
        if (row.id && row.ticked) {
            ids.append(*row.id);
        }
    }
    return ids;
}

// The listeners are registered before _initData starts the first search, so its reply cannot be
// missed.
RendezvousPointPageState::RendezvousPointPageState(Ref ref)
    : Notifier(rpPageStateInitialValue()), _ref(std::move(ref)), _user(_ref.read(loginUserProvider)),
      _gps(std::make_unique<TextController>()), _rpName(std::make_unique<TextController>()),
      _address(std::make_unique<TextController>())
{
    // Loading, errors and data without a reply are passed over, so the page number and the page
    // count keep their last values while a search runs or after it fails.
    _ref.listen(rendezvousPointNotifierProvider, [this](const auto &, const auto &next) {
        if (!next.isLoading() && !next.hasError() && next.hasValue() && *next.value()) {
            showReply(**next.value());
        }
    });
    _ref.listen(locationGroupNotifierProvider, [this](const auto &, const auto &next) {
        if (next.hasValue() && !next.isLoading() && !next.hasError()) {
            applyInitialGroup(*next.value());
        }
    });
    // The update of the offline store changed rendezvous points: the same conditions and page again, unless the
    // page's own pull after a change stores what the search it started beside the pull already shows.
    _ref.listen(rendezvousPointsChangedProvider, [this](quint64, quint64) {
        if (!ownPullStores()) {
            searchLocations();
        }
    });
    _initData();
}

RendezvousPointPageState::~RendezvousPointPageState() = default;

// The change is made on a copy that then replaces the whole state. A change function must not call
// update itself, because the outer copy would overwrite the inner result.
void RendezvousPointPageState::update(const std::function<void(RendezvousPointPageValue &)> &change)
{
    RendezvousPointPageValue next = state();
    change(next);
    setState(std::move(next));
}

// Starts the first search with fixed values instead of request(). A user who is not a data admin
// is limited to the group that csManagementGroupOf gives; without such a group, or for an admin,
// no group is sent.
void RendezvousPointPageState::_initData()
{
    std::optional<qint64> groupId;
    if (!isDataAdmin()) {
        if (const std::shared_ptr<LocationGroup> group = csManagementGroupOf(_user.get())) {
            groupId = group->locationGroupId;
        }
    }
    const RendezvousPointSearch first{.page = 1,
                                      .locationGroupId = groupId,
                                      .locationId = std::nullopt,
                                      .gpsNumber = QString(),
                                      .fireHeadquarters = QString(),
                                      .rendezvousPointName = QString(),
                                      .address = QString(),
                                      .rendezvousPointStatus = std::nullopt,
                                      .sortType = 0};
    detach(_ref.notifier(rendezvousPointNotifierProvider).searchRendezvousPoints(first));
}

// Texts are read at the moment of the call, so a page turn or a sort also sends what has been
// typed since the last search. nowPage is 0 after a reply without rows, and page 1 is asked for
// then.
RendezvousPointSearch RendezvousPointPageState::request() const
{
    const RendezvousPointPageValue &value = state();
    return RendezvousPointSearch{.page = value.nowPage == 0 ? 1 : value.nowPage,
                                 .locationGroupId = idAboveZero(value._locationGroup->locationGroupId),
                                 .locationId = idAboveZero(value._location->locationId),
                                 .gpsNumber = _gps->text(),
                                 .fireHeadquarters = value._fireHeadquarter,
                                 .rendezvousPointName = _rpName->text(),
                                 .address = _address->text(),
                                 .rendezvousPointStatus = std::nullopt,
                                 .sortType = sortCode(value.gpsSortType)};
}

// Searches with the current conditions and page. The ticks belong to the rows being replaced, so
// they are cleared at once, without waiting for the reply and even if the search fails.
void RendezvousPointPageState::searchLocations()
{
    const RendezvousPointSearch search = request();
    log.info(search.debugToString());
    detach(_ref.notifier(rendezvousPointNotifierProvider).searchRendezvousPoints(search));
    update([](RendezvousPointPageValue &value) {
        value.allRpSelected = false;
        value.selectedRendezvousPoints.clear();
    });
}

// New conditions start at page 1, because the old page number belongs to another result.
void RendezvousPointPageState::search()
{
    update([](RendezvousPointPageValue &value) { value.nowPage = 1; });
    searchLocations();
}

void RendezvousPointPageState::firstPage()
{
    if (state().nowPage != 1) {
        update([](RendezvousPointPageValue &value) { value.nowPage = 1; });
        searchLocations();
    }
}

void RendezvousPointPageState::previousPage()
{
    if (state().nowPage != 1) {
        update([](RendezvousPointPageValue &value) { value.nowPage -= 1; });
        searchLocations();
    }
}

// The number moves before the reply arrives, because request() reads it. Two quick presses on page
// 2 of 5 therefore ask for 3 and then 4, and only the reply for 4 is shown. If the search fails
// the new number stays, so searching again asks for the same page.
void RendezvousPointPageState::nextPage()
{
    if (state().nowPage != state()._totalPages) {
        update([](RendezvousPointPageValue &value) { value.nowPage += 1; });
        searchLocations();
    }
}

// Uses the page count of the last reply. If it has shrunk since, from 5 to 4 for example,
// RendezvousPointNotifier asks again for page 4 and showReply takes the number from that reply.
void RendezvousPointPageState::lastPage()
{
    if (state().nowPage != state()._totalPages) {
        update([](RendezvousPointPageValue &value) { value.nowPage = value._totalPages; });
        searchLocations();
    }
}

// Each press goes one step on from none to ascending to descending and back to none, which sends
// 3, 4 and 0 in turn. The rows are spread over the pages anew, so the search starts at page 1.
void RendezvousPointPageState::toggleGpsSort()
{
    update([](RendezvousPointPageValue &value) {
        value.gpsSortType = value.gpsSortType == GpsSortType::none  ? GpsSortType::asc
                            : value.gpsSortType == GpsSortType::asc ? GpsSortType::desc
                                                                    : GpsSortType::none;
        value.nowPage = 1;
    });
    searchLocations();
}

// Flips one row and works out the select-all mark again by comparing the ticks with the rows of
// the reply. With 3 rows and 2 ticks, ticking the third sets the mark; unticking one leaves 2 of 3
// and takes it away. Counting is enough because each search empties the selection, so it holds no
// rows of other pages.
void RendezvousPointPageState::toggleRow(std::optional<qint64> id)
{
    const auto &reply = _ref.read(rendezvousPointNotifierProvider);
    const qsizetype rows = reply.hasValue() && *reply.value() ? (*reply.value())->rendezvousPoints.size() : 0;
    update([id, rows](RendezvousPointPageValue &value) {
        const bool ticked = !value.isSelected(id);
        bool found = false;
        for (RowSelection &row : value.selectedRendezvousPoints) {
            if (row.id == id) {
                row.ticked = ticked;
                found = true;
            }
        }
        if (!found) {
            value.selectedRendezvousPoints.append(RowSelection{id, ticked});
        }
        qsizetype count = 0;
        for (const RowSelection &row : value.selectedRendezvousPoints) {
            count += row.ticked ? 1 : 0;
        }
        value.allRpSelected = count == rows;
    });
}

// With only some rows ticked, a press ticks them all; only when all are marked does it clear them.
// This covers the rows of the shown page, not the whole search result.
void RendezvousPointPageState::toggleAllRows()
{
    QList<RowSelection> all;
    const auto &reply = _ref.read(rendezvousPointNotifierProvider);
    if (reply.hasValue() && *reply.value()) {
        for (const std::shared_ptr<RendezvousPoint> &point : (*reply.value())->rendezvousPoints) {
            all.append(RowSelection{point->rendezvousPointId, true});
        }
    }
    update([&all](RendezvousPointPageValue &value) {
        value.selectedRendezvousPoints = value.allRpSelected ? QList<RowSelection>() : all;
        value.allRpSelected = !value.allRpSelected;
    });
}

// The group must not be null. A group with its own locations resets the chosen location, while one
// without keeps it. The fire headquarters choice is cleared and disabled in both cases until a
// location is chosen. A negative group id stands for every group, and the locations are then
// fetched.
void RendezvousPointPageState::chooseLocationGroup(std::shared_ptr<const LocationGroup> group)
{
    const bool hasLocations = group->locations && !group->locations->isEmpty();
    const bool everyGroup = group->locationGroupId < 0;
    update([&group, hasLocations](RendezvousPointPageValue &value) {
        value._locationGroup = group;
        if (hasLocations) {
            value._location = blankLocation();
        }
        value._fireHeadquarterEnable = false;
        value._fireHeadquarter.clear();
    });
    if (everyGroup) {
        detach(_ref.notifier(locationNotifierProvider).fetchLocations());
    }
}

// The fire headquarters belong to a location, so the old name is cleared and the new location's
// list is fetched. An id of 0 or less fetches nothing and leaves that choice disabled.
void RendezvousPointPageState::chooseLocation(std::shared_ptr<const Location> location)
{
    const qint64 id = location->locationId;
    update([&location](RendezvousPointPageValue &value) {
        value._location = location;
        value._fireHeadquarter.clear();
    });
    if (id > 0) {
        detach(_ref.notifier(fireHeadquartersNotifierProvider).fetchFireHeadquarters(id));
    }
    update([id](RendezvousPointPageValue &value) { value._fireHeadquarterEnable = id > 0; });
}

void RendezvousPointPageState::chooseFireHeadquarter(QString name)
{
    update([&name](RendezvousPointPageValue &value) { value._fireHeadquarter = std::move(name); });
}

// Repeats the fetch of chooseLocation for the location still chosen, without touching the chosen
// conditions.
void RendezvousPointPageState::retryFireHeadquarters()
{
    const std::shared_ptr<const Location> location = state()._location;
    if (!location->locationName.isEmpty()) {
        detach(_ref.notifier(fireHeadquartersNotifierProvider).fetchFireHeadquarters(location->locationId));
    }
}

// The search and the pull run side by side and neither waits for the other, so the list does not
// depend on the local store being updated.
void RendezvousPointPageState::searchAfterChange()
{
    searchLocations();
    fetchRendevousPointsDiff();
}

void RendezvousPointPageState::searchFirstPageAfterChange()
{
    update([](RendezvousPointPageValue &value) { value.nowPage = 1; });
    searchAfterChange();
}

void RendezvousPointPageState::fetchRendevousPointsDiff()
{
    detach(pullAfterChange());
}

// _ownPulls is a count and not a flag because pulls can overlap: after two quick changes it is 2,
// and the first pull to end leaves it at 1. It is raised before the fetch is called, since the
// coroutine may run some way before it first suspends.
QCoro::Task<> RendezvousPointPageState::pullAfterChange()
{
    const QPointer<RendezvousPointPageState> self(this);
    ++_ownPulls;
    QCoro::Task<> pull = _ref.notifier(rendezvousPointDiffNotifierProvider).fetchRendezvousPointsDiff();
    co_await std::move(pull);
    if (self) {
        --_ownPulls;
    }
}

bool RendezvousPointPageState::ownPullStores() const
{
    // Past its request the pull holds the change time's turn until it ends, so no other pull stores meanwhile;
    // before, while it waits for the turn (an update may hold it) or for its reply, a bump is someone else's.
    return _ownPulls > 0 && !_ref.read(rendezvousPointDiffNotifierProvider).isLoading();
}

void RendezvousPointPageState::prepareDetail()
{
    _ref.set(isRPCheckedFilesExistsProvider, false);
    _ref.set(isRPCheckedImagesExistsProvider, false);
}

// Keeps the current group when initialLocationGroup finds none in the list.
void RendezvousPointPageState::applyInitialGroup(const QList<std::shared_ptr<LocationGroup>> &groups)
{
    if (const std::shared_ptr<const LocationGroup> initial = initialLocationGroup(groups)) {
        update([&initial](RendezvousPointPageValue &value) { value._locationGroup = initial; });
    }
}

void RendezvousPointPageState::showReply(const ApiSearchRendezvousPoint &reply)
{
    // After the list has shown the rows.
    const qint64 totalPages = reply.totalPages;
    // A reply without rows is shown as page 0, whatever page it names, and request() turns that
    // back into 1 for the next search.
    const qint64 page = reply.rendezvousPoints.isEmpty() ? 0 : reply.page;
    const bool empty = reply.rendezvousPoints.isEmpty();
    // The three values are captured by copy because the reply is only borrowed for this call and
    // may be gone when the timer fires. With this notifier as the context object, the call is
    // dropped if it is destroyed first.
    QTimer::singleShot(0, this, [this, totalPages, page, empty] {
        update([=](RendezvousPointPageValue &value) {
            value._totalPages = totalPages;
            value.nowPage = page;
            value._noSearchResultError = empty;
        });
    });
}

} // namespace hv
