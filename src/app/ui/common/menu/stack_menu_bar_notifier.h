#pragma once

#include <array>
#include <optional>

#include <QStringView>

#include "common/constant/user_role.h"
#include "common/util/enum_table.h"
#include "state/provider.h"
#include "ui/common/provider/now_address_layer_provider.h"

namespace hv {

// The side panel's layouts, in the order the panel chooses them by. The fourth value is spelt as the rest
// of the program knows it.
enum class StackMenuState {
    menuNotExtended,
    menuExtended,
    menuNotExtendedWithSearch,
    menuNotExtendeWithRpSearchResult,
    menuNotExtendedWithFlightMemo,
};

constexpr auto enumTable(StackMenuState)
{
    using E = EnumEntry<StackMenuState>;
    return std::array{
        E{StackMenuState::menuNotExtended, u"menuNotExtended"},
        E{StackMenuState::menuExtended, u"menuExtended"},
        E{StackMenuState::menuNotExtendedWithSearch, u"menuNotExtendedWithSearch"},
        E{StackMenuState::menuNotExtendeWithRpSearchResult, u"menuNotExtendeWithRpSearchResult"},
        E{StackMenuState::menuNotExtendedWithFlightMemo, u"menuNotExtendedWithFlightMemo"},
    };
}

// The search panel's tabs, in the order they are shown, with their labels.
enum class SegmentMenuState { rp, address, coordinate };

constexpr auto enumTable(SegmentMenuState)
{
    using E = EnumEntry<SegmentMenuState>;
    return std::array{
        E{SegmentMenuState::rp, u"rp", {}, u"RP検索"},
        E{SegmentMenuState::address, u"address", {}, u"住所検索"},
        E{SegmentMenuState::coordinate, u"coordinate", {}, u"座標検索"},
    };
}

[[nodiscard]] constexpr QStringView label(SegmentMenuState value)
{
    return enumEntry(value)->label;
}

// The search panel is open, with or without its results column.
[[nodiscard]] constexpr bool isSearching(StackMenuState state)
{
    return state == StackMenuState::menuNotExtendedWithSearch ||
           state == StackMenuState::menuNotExtendeWithRpSearchResult;
}

// Whether the rail offers "運航管理" to the role.
[[nodiscard]] constexpr bool railHasFlightMemo(UserRole role)
{
    return role == UserRole::general || role == UserRole::cs;
}

// The rail entry marked in a panel state: "検索" (0) in both search layouts, "運航管理" (1, general and cs
// only) beside the flight memo panel, none otherwise.
[[nodiscard]] std::optional<int> railSelectedIndex(StackMenuState state, UserRole role);

// The side panel's state machine beside the map (StackMenuBar); the only writer of menuStateProvider. Each
// method is one event. It has no signals of its own (and no meta-object), so it builds without moc in the
// widget-free library.
class StackMenuBarNotifier final : public Notifier<StackMenuState>
{
    Q_DISABLE_COPY_MOVE(StackMenuBarNotifier)

public:
    explicit StackMenuBarNotifier(Ref ref);
    ~StackMenuBarNotifier() override;

    // The rail's menu button.
    void openExtended();
    // The extended menu's close button.
    void closeExtended();
    // The rail's "検索": closes the search panel when it is open, opens it otherwise.
    void tapSearch();
    // The rail's "運航管理": closes the flight memo panel when it is open, opens it otherwise.
    void tapFlightMemo();
    // The rail's "データ同期" has started the update.
    void syncStarted();
    // A tab of the search panel, also the open one: closes the results column and opens the tab.
    void selectTab(SegmentMenuState tab);
    // The search form's "検索": the results column opens, except inside the flight memo panel.
    void showResults();
    // The results column's back button or a chosen result.
    void closeResults();

private:
    Ref _ref;
};

// The side panel's state; it starts as the bare rail whenever it is first used again.
inline constexpr NotifierProvider<StackMenuBarNotifier> menuStateProvider{ProviderLifetime::autoDispose};

// The open tab of the search panel, remembered only while something watches it.
inline constexpr StateProvider<SegmentMenuState> _segmentStateProvider{[](Ref) { return SegmentMenuState::rp; },
                                                                       ProviderLifetime::autoDispose};

// Whether the address pin hides its name: it shows it only while the search panel (without results) has
// the address tab open below the city level. The pins ask for the page's whole life, so the tab is watched
// only while the search panel shows, which watches it too: a pin never keeps the tab remembered.
inline constexpr Provider<bool> mapShouldHideAddressNameBubble{
    [](Ref ref) {
        if (ref.watch(menuStateProvider) != StackMenuState::menuNotExtendedWithSearch) {
            return true;
        }
        const bool belowCities = ref.watch(nowAddressLayerProvider) != AddressLayer::cities;
        const bool addressTab = ref.watch(_segmentStateProvider) == SegmentMenuState::address;
        return !(belowCities && addressTab);
    },
    ProviderLifetime::autoDispose};

// Whether the coordinate pin shows its bubble: only while the search panel (without results) has the
// coordinate tab open; the tab is watched only then, as above.
inline constexpr Provider<bool> mapShouldShowCoordinateBubble{
    [](Ref ref) {
        if (ref.watch(menuStateProvider) != StackMenuState::menuNotExtendedWithSearch) {
            return false;
        }
        return ref.watch(_segmentStateProvider) == SegmentMenuState::coordinate;
    },
    ProviderLifetime::autoDispose};

} // namespace hv
