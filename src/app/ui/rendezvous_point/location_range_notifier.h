#pragma once

#include <memory>

#include <QList>

#include "model/entity/location.h"
#include "model/entity/location_group.h"
#include "model/entity/user.h"

namespace hv {

// The CS management group of the user's account attribute, or null.
[[nodiscard]] std::shared_ptr<LocationGroup> csManagementGroupOf(const User *user);
// "全拠点グループ": every group, offered first to a data administrator.
[[nodiscard]] std::shared_ptr<const LocationGroup> blankLocationGroup();
// No base: id -1, every text empty.
[[nodiscard]] std::shared_ptr<const Location> blankLocation();

// The group and base of a range, as the management page's search and the export dialog choose them: each keeps
// its own choice, under the same role rules. Only a data administrator chooses the group, from every group
// and "全拠点グループ"; every other role keeps the CS management group of its account attribute.
class LocationRangeChoice
{
public:
    LocationRangeChoice() = default;
    virtual ~LocationRangeChoice();
    Q_DISABLE_COPY_MOVE(LocationRangeChoice)

    // The user the rules are for, or null.
    [[nodiscard]] virtual const User *rangeUser() const = 0;
    // Nothing chosen: id 0 and no name.
    [[nodiscard]] virtual std::shared_ptr<const LocationGroup> chosenLocationGroup() const = 0;
    // The blank location stands for every base of the group.
    [[nodiscard]] virtual std::shared_ptr<const Location> chosenLocation() const = 0;
    virtual void chooseLocationGroup(std::shared_ptr<const LocationGroup> group) = 0;
    virtual void chooseLocation(std::shared_ptr<const Location> location) = 0;

    [[nodiscard]] bool isDataAdmin() const;
    // Whether the base list is every base of the company (else the chosen or the user's group's bases).
    [[nodiscard]] bool listsAllLocations() const;
    // The bases of the chosen or the user's group, when the list is not every base.
    [[nodiscard]] QList<std::shared_ptr<Location>> groupLocations() const;
    // The group to choose once the group list has loaded while none is chosen: "全拠点グループ" for a data
    // administrator, else the listed CS management group of the user; null for none.
    [[nodiscard]] std::shared_ptr<const LocationGroup>
    initialLocationGroup(const QList<std::shared_ptr<LocationGroup>> &groups) const;
};

} // namespace hv
