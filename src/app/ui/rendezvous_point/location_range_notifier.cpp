/*
 * Holds the rules for which groups and bases a user may range over, shared by the choices that
 * derive from LocationRangeChoice. A data administrator works from the chosen group; everyone else
 * is tied to the management group of their account.
 */
#include "ui/rendezvous_point/location_range_notifier.h"

#include "common/constant/user_role.h"

using namespace Qt::StringLiterals;

namespace hv {

std::shared_ptr<LocationGroup> csManagementGroupOf(const User *user)
{
    return user != nullptr && user->accountAttribute ? user->accountAttribute->csManagementGroup : nullptr;
}

std::shared_ptr<const LocationGroup> blankLocationGroup()
{
    // One shared instance for all callers; its id of -1 is what listsAllLocations recognises.
    static const std::shared_ptr<const LocationGroup> group = std::make_shared<const LocationGroup>(
        LocationGroup{.locationGroupId = -1, .locationGroupName = u"全拠点グループ"_s});
    return group;
}

std::shared_ptr<const Location> blankLocation()
{
    static const std::shared_ptr<const Location> location =
        std::make_shared<const Location>(Location{.locationId = -1, .latitude = 0.0, .longitude = 0.0});
    return location;
}

LocationRangeChoice::~LocationRangeChoice() = default;

bool LocationRangeChoice::isDataAdmin() const
{
    const User *user = rangeUser();
    return user != nullptr && user->authority() == UserRole::dataAdmin;
}

bool LocationRangeChoice::listsAllLocations() const
{
    // An id of 0, before any choice, does not count as every base.
    return isDataAdmin() && chosenLocationGroup()->locationGroupId < 0;
}

QList<std::shared_ptr<Location>> LocationRangeChoice::groupLocations() const
{
    std::shared_ptr<const LocationGroup> group = chosenLocationGroup();
    // Here the account's group replaces the chosen one, so bases are listed even before a choice
    // is made.
    if (!isDataAdmin()) {
        group = csManagementGroupOf(rangeUser());
    }
    if (!group || !group->locations) {
        return {};
    }
    return QList<std::shared_ptr<Location>>(group->locations->begin(), group->locations->end());
}

std::shared_ptr<const LocationGroup>
LocationRangeChoice::initialLocationGroup(const QList<std::shared_ptr<LocationGroup>> &groups) const
{
    // A named group means the choice is made, and null tells the caller to keep it.
    if (!chosenLocationGroup()->locationGroupName.isEmpty()) {
        return nullptr;
    }
    if (isDataAdmin()) {
        return blankLocationGroup();
    }
    if (const std::shared_ptr<LocationGroup> own = csManagementGroupOf(rangeUser())) {
        for (const std::shared_ptr<LocationGroup> &group : groups) {
            // Matched by id so that the loaded list's entry is returned, not the account's own
            // copy; null if the list lacks it.
            if (group->locationGroupId == own->locationGroupId) {
                return group;
            }
        }
    }
    return nullptr;
}

} // namespace hv
