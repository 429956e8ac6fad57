/*
 * Moves the side panel between its layouts, one method per event, starting from the bare rail.
 * Toggles and close events look at the present layout first, while opening the extended menu,
 * starting a sync and choosing a tab set theirs from any layout.
 */
#include "ui/common/menu/stack_menu_bar_notifier.h"

#include <utility>

namespace hv {

std::optional<int> railSelectedIndex(StackMenuState state, UserRole role)
{
    if (isSearching(state)) {
        return 0;
    }
    // A role without this rail entry gets no mark, not an index the rail has no entry for.
    if (state == StackMenuState::menuNotExtendedWithFlightMemo && railHasFlightMemo(role)) {
        return 1;
    }
    return std::nullopt;
}

StackMenuBarNotifier::StackMenuBarNotifier(Ref ref) : Notifier(StackMenuState::menuNotExtended), _ref(std::move(ref)) {}

StackMenuBarNotifier::~StackMenuBarNotifier() = default;

void StackMenuBarNotifier::openExtended()
{
    setState(StackMenuState::menuExtended);
}

void StackMenuBarNotifier::closeExtended()
{
    if (state() == StackMenuState::menuExtended) {
        setState(StackMenuState::menuNotExtended);
    }
}

void StackMenuBarNotifier::tapSearch()
{
    // The results layout counts as searching too, so one tap there closes both columns and leaves
    // the bare rail.
    setState(isSearching(state()) ? StackMenuState::menuNotExtended : StackMenuState::menuNotExtendedWithSearch);
}

void StackMenuBarNotifier::tapFlightMemo()
{
    setState(state() == StackMenuState::menuNotExtendedWithFlightMemo ? StackMenuState::menuNotExtended
                                                                      : StackMenuState::menuNotExtendedWithFlightMemo);
}

void StackMenuBarNotifier::syncStarted()
{
    setState(StackMenuState::menuNotExtended);
}

void StackMenuBarNotifier::selectTab(SegmentMenuState tab)
{
    setState(StackMenuState::menuNotExtendedWithSearch);
    // The tab is kept only while watched, and the layout set just before is the one in which it is
    // watched.
    _ref.set(_segmentStateProvider, tab);
}

void StackMenuBarNotifier::showResults()
{
    // Inside the flight memo panel the form shows its destinations instead.
    if (state() != StackMenuState::menuNotExtendedWithFlightMemo) {
        setState(StackMenuState::menuNotExtendeWithRpSearchResult);
    }
}

void StackMenuBarNotifier::closeResults()
{
    // In another layout, such as the flight memo's, this does nothing, so the search panel does
    // not spring open.
    if (state() == StackMenuState::menuNotExtendeWithRpSearchResult) {
        setState(StackMenuState::menuNotExtendedWithSearch);
    }
}

} // namespace hv
