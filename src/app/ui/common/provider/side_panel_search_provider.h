#pragma once

#include <memory>

#include "state/provider.h"

namespace hv {

// The side panel's search state, reset when a session ends or none exists. The side panel does not exist
// yet, so no search is held and the resets do nothing; tests replace the provider to see them.
class SidePanelSearch
{
public:
    SidePanelSearch() = default;
    virtual ~SidePanelSearch() = default;
    Q_DISABLE_COPY_MOVE(SidePanelSearch)

    virtual void clearSearchedAddress() {}
    virtual void clearSearchedCoordinate() {}
    // With isLogout the selected group is cleared instead of taken from the user's display group.
    virtual void resetRpSearchCondition(bool isLogout) { (void)isLogout; }
};

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<SidePanelSearch>> sidePanelSearchProvider{
    [](Ref) { return std::make_shared<SidePanelSearch>(); }};

} // namespace hv
