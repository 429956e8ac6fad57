#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QString>

#include "model/entity/api_flight_memo.h"
#include "model/entity/destination.h"
#include "model/entity/flight_memo.h"
#include "model/entity/flight_memo_edits.h"
#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"
#include "state/provider.h"

namespace hv {

class CurrentFlightMemoNotifier;
class ProviderContainer;

// The flight-memo panel's tabs, in their order.
enum class FlightMemoMenu { today, history };

// What the panel's slot right of its column shows: nothing, the destination search, its results, or a past
// memo read-only.
struct FlightMemoSubPage final {
    enum class Kind { none, destinationSearch, destinationResults, memoView };
    Kind kind = Kind::none;
    // The memo of memoView.
    std::optional<FlightMemo> memo;

    friend bool operator==(const FlightMemoSubPage &, const FlightMemoSubPage &) = default;
};

// The panel's state; each goes back to its default when the panel closes.
inline constexpr StateProvider<FlightMemoMenu> _flightMemoMenuStateProvider{[](Ref) { return FlightMemoMenu::today; },
                                                                            ProviderLifetime::autoDispose};
inline constexpr StateProvider<FlightMemoSubPage> visibleWidgetProvider{[](Ref) { return FlightMemoSubPage{}; },
                                                                        ProviderLifetime::autoDispose};
// The entry a destination pick writes: 0 the departure entry, an existing index replaces, the number of
// entries appends. Nothing while no pick is in progress.
inline constexpr StateProvider<std::optional<qsizetype>> editingDestinationIndexProvider{
    [](Ref) { return std::optional<qsizetype>{}; }, ProviderLifetime::autoDispose};
// Edit mode of today's memo; goes with today's page.
inline constexpr StateProvider<bool> flightMemoEditingStateProvider{[](Ref) { return false; },
                                                                    ProviderLifetime::autoDispose};

// The point of the flight-memo entry chosen in the flight memo panel, marked on the map with the flight-memo
// pin; nothing while none is chosen. Disposed with the pin that shows it.
inline constexpr StateProvider<std::optional<double>> flightMemoLatitudeProvider{
    [](Ref) { return std::optional<double>{}; }, ProviderLifetime::autoDispose};
inline constexpr StateProvider<std::optional<double>> flightMemoLongitudeProvider{
    [](Ref) { return std::optional<double>{}; }, ProviderLifetime::autoDispose};

// Shows the destination results of the flight memo panel for the search its form has just stored.
void openDestinationSearchResults(ProviderContainer &container);

// Centres the map on the point keeping the zoom, removes the latitude/longitude pin and puts the flight-memo
// pin there.
void displayFlightMemoMarkerOnMap(ProviderContainer &container, double latitude, double longitude);
void _setFlightMemoLatLon(ProviderContainer &container, double latitude, double longitude);
// Removes the flight-memo pin: both of its coordinates go back to nothing.
void clearFlightMemoLatLon(ProviderContainer &container);

// The leg from `predecessor` to `entry`: "3分（5.4nm / 10.0km）"; "-" minutes without a speed.
[[nodiscard]] QString legText(const Destination &predecessor, const Destination &entry, std::optional<qint64> speedKt);
// The leg of the empty slot.
[[nodiscard]] QString emptyLegText();
// Whether "基地を追加" can add the base: it has a name and neither coordinate is 0 or missing.
[[nodiscard]] bool baseIsAddable(const Location &base);
// Whether "戻す" has something to restore: the departure entry differs from the base.
[[nodiscard]] bool departureDiffersFromBase(const ApiFlightMemo &memo, const Location &base);

// The signed-in user's base, or null.
[[nodiscard]] std::shared_ptr<Location> flightMemoBase(ProviderContainer &container);
// Whether the user may change memos: a cs user while online.
[[nodiscard]] bool flightMemoEditingAllowed(ProviderContainer &container);

class FlightMemoPanelNotifier;

namespace flight_memo_detail {
[[nodiscard]] std::shared_ptr<FlightMemoPanelNotifier> makePanelNotifier(Ref ref);
} // namespace flight_memo_detail

// The actions of the flight-memo panel: each writes the panel's providers and today's memo together. While it
// lives, a change of today's entries under a running pick ends the pick: its index would name another entry.
class FlightMemoPanelNotifier final
{
public:
    explicit FlightMemoPanelNotifier(Ref ref) : _ref(std::move(ref)) {}

    // Sets the tab, ends any pick, closes the slot and drops unsaved edits.
    void changeTab(FlightMemoMenu menu);
    // The header's "編集".
    void startEditing();
    // "キャンセル": leaves edit mode, drops the edits and ends any pick.
    void cancelEditing();
    // "保存": sends the memo without waiting, leaves edit mode and ends any pick.
    void save();
    // The base row's "編集": an empty memo first takes the base as its departure entry; then the departure
    // entry is picked.
    void editDeparture();
    // "戻す": the departure entry becomes the base again.
    void restoreDeparture();
    // "基地を追加": appends the base, on an empty memo first as the departure entry too.
    void addBase();
    // An item's "編集" or the empty slot's "目的地を追加": picks entry `index` in the destination search.
    void pickDestination(qsizetype index);
    // A destination result tapped: ends the pick, takes the base as the departure entry of an empty memo and
    // writes the point at the picked index. A point without both coordinates is not taken; the pick stays.
    void pickResult(const RendezvousPoint &point);
    // What a coordinate page registers: ends the pick, takes the base as the departure entry of an empty memo
    // and writes the entry at the picked index.
    void pickCoordinate(const QString &name, double latitude, double longitude);
    // A confirmed deletion of entry `index`, which showed `entry`: removed while the memo still holds an equal
    // entry there; false, changing nothing, when the memo changed under the dialog.
    bool removeEntry(qsizetype index, const Destination &entry);
    void updateRemark(const QString &text);
    // The back arrows: the slot closes and a pick ends without change.
    void closeSubPage();
    // A past memo read-only in the slot.
    void openMemoView(const FlightMemo &memo);
    void showOnMap(double latitude, double longitude);

private:
    [[nodiscard]] std::shared_ptr<Location> base() const;
    [[nodiscard]] CurrentFlightMemoNotifier &memo() const;
    void endPick();
    // Ends the pick and gives the index it was for, with the base as an empty memo's departure entry.
    [[nodiscard]] std::optional<qsizetype> takePick();

    Ref _ref;
};

// Disposed with its last listener; the panel listens while it shows.
inline constexpr Provider<std::shared_ptr<FlightMemoPanelNotifier>> flightMemoPanelNotifierProvider{
    &flight_memo_detail::makePanelNotifier, ProviderLifetime::autoDispose};

} // namespace hv
