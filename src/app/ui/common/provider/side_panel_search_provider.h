#pragma once

#include <memory>
#include <optional>

#include "state/provider.h"

namespace hv {

struct User;

// Whether the user is signed in: the empty user of no session has no id. The searches take no default (group,
// prefecture, degrees) from the empty user, or the next user would find the defaults of nobody.
[[nodiscard]] bool isSignedInUser(const User *user);

// The side panel's search state, reset when a session ends (however it ends: each search's notifier hears the
// session end) or none exists. The resets clear the searched address and coordinate (their pins go) and empty
// the rendezvous-point search form. Tests replace the
// provider to see the calls; built without a Ref the resets do nothing.
class SidePanelSearch
{
public:
    SidePanelSearch() = default;
    explicit SidePanelSearch(Ref ref) : _ref(std::move(ref)) {}
    virtual ~SidePanelSearch() = default;
    Q_DISABLE_COPY_MOVE(SidePanelSearch)

    // The whole address search: the searched point, the chosen codes and names, the level and the walk.
    virtual void clearSearchedAddress();
    // The searched coordinate's point, and, after a zero delay, the coordinate entry.
    virtual void clearSearchedCoordinate();
    // Empties the rendezvous-point search form; with isLogout the selected group is cleared instead of taken
    // from the user's display group.
    virtual void resetRpSearchCondition(bool isLogout);

private:
    std::optional<Ref> _ref;
};

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<SidePanelSearch>> sidePanelSearchProvider{
    [](Ref ref) { return std::make_shared<SidePanelSearch>(std::move(ref)); }};

} // namespace hv
