/*
 * Resets the side panel's searches by passing each call on to the provider that holds the state;
 * without a mounted Ref a call does nothing.
 */
#include "ui/common/provider/side_panel_search_provider.h"

#include <QString>

#include "model/entity/user.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/menu/search_address/search_address_notifier.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"

namespace hv {

bool isSignedInUser(const User *user)
{
    // A null user and one with an empty id both count as signed out; the null test has to come
    // first.
    return user != nullptr && !user->userId.isEmpty();
}

void SidePanelSearch::clearSearchedAddress()
{
    if (!_ref || !_ref->mounted()) {
        return;
    }
    _ref->notifier(searchAddressNotifierProvider).clear();
}

void SidePanelSearch::clearSearchedCoordinate()
{
    // The optional is tested before mounted(), since an object built without a Ref has nothing to
    // ask.
    if (!_ref || !_ref->mounted()) {
        return;
    }
    _ref->set(searchedCoordinateLatitudeProvider, std::optional<double>{});
    _ref->set(searchedCoordinateLongitudeProvider, std::optional<double>{});
    // The fields exist once the view has been shown in this run.
    if (_ref->container().exists(searchCoordinateProvider)) {
        _ref->notifier(searchCoordinateProvider).clearFieldsLater();
    }
}

void SidePanelSearch::resetRpSearchCondition(bool isLogout)
{
    if (!_ref || !_ref->mounted()) {
        return;
    }
    _ref->notifier(rpSearchConditionProvider).reset(isLogout);
}

} // namespace hv
