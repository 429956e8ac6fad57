#pragma once

#include <memory>

#include <QList>
#include <QObject>

#include "model/entity/location.h"
#include "model/entity/location_group.h"
#include "state/provider.h"

class QWidget;

namespace hv {

class BoundDropdown;
class LocationRangeChoice;

// The group and base dropdowns of a range over the shared group and base lists: "全拠点グループ" first for a
// data administrator, who alone may choose the group; the blank base first, as an empty line; every base of
// the company while "全拠点グループ" is chosen, else the group's. A failed list shows the binding's retry
// dialog. The owner lays the two boxes out and calls showChoice whenever its choice changes.
class LocationRangeDropdowns final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationRangeDropdowns)

public:
    LocationRangeDropdowns(ProviderContainer &container, LocationRangeChoice &choice, int width, QWidget *owner);
    ~LocationRangeDropdowns() override;

    // A search condition's dropdown, `width` wide, that reads as fixed while the user may not change it (a cs
    // user's group, the fire headquarters before a base).
    [[nodiscard]] static BoundDropdown *conditionDropdown(const QString &objectName, int width,
                                                          QWidget *parent = nullptr);

    [[nodiscard]] BoundDropdown *groups() const { return _groups; }
    [[nodiscard]] BoundDropdown *locations() const { return _locations; }

    // Refills both boxes and shows the chosen group and base.
    void showChoice();

private:
    LocationRangeChoice &_choice;
    BoundDropdown *_groups;
    BoundDropdown *_locations;
    QList<std::shared_ptr<const LocationGroup>> _groupList;
    QList<std::shared_ptr<Location>> _allLocations;
    QList<std::shared_ptr<const Location>> _locationList;
};

} // namespace hv
