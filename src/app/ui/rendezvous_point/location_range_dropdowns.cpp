#include "ui/rendezvous_point/location_range_dropdowns.h"

#include <QStringList>

#include "ui/common/provider/location_group_notifier.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/rendezvous_point/condition_dropdown.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

LocationRangeDropdowns::LocationRangeDropdowns(ProviderContainer &container, LocationRangeChoice &choice, int width,
                                               QWidget *owner)
    : QObject(owner), _choice(choice), _groups(new ConditionDropdown(u"locationGroupDropdown"_s, width, owner)),
      _locations(new ConditionDropdown(u"locationDropdown"_s, width, owner))
{
    _groups->binding()->bind(container, locationGroupNotifierProvider,
                             [this](const QList<std::shared_ptr<LocationGroup>> &groups) {
                                 _groupList.clear();
                                 if (_choice.isDataAdmin()) {
                                     _groupList << blankLocationGroup();
                                 }
                                 for (const std::shared_ptr<LocationGroup> &group : groups) {
                                     _groupList << group;
                                 }
                                 showChoice();
                             });
    connect(_groups, &ConditionDropdown::picked, this, [this](int index) {
        if (index >= 0 && index < _groupList.size()) {
            _choice.chooseLocationGroup(_groupList.at(index));
        }
    });
    // Every base, for "全拠点グループ"; only a data administrator gets there.
    if (_choice.isDataAdmin()) {
        _locations->binding()->bind(container, locationNotifierProvider,
                                    [this](const QList<std::shared_ptr<Location>> &all) {
                                        _allLocations = all;
                                        showChoice();
                                    });
    }
    connect(_locations, &ConditionDropdown::picked, this, [this](int index) {
        if (index >= 0 && index < _locationList.size()) {
            _choice.chooseLocation(_locationList.at(index));
        }
    });
}

LocationRangeDropdowns::~LocationRangeDropdowns() = default;

void LocationRangeDropdowns::showChoice()
{
    const std::shared_ptr<const LocationGroup> chosenGroup = _choice.chosenLocationGroup();
    QStringList groupTexts;
    int group = -1;
    for (qsizetype i = 0; i < _groupList.size(); ++i) {
        groupTexts << _groupList.at(i)->locationGroupName;
        if (!chosenGroup->locationGroupName.isEmpty() &&
            _groupList.at(i)->locationGroupId == chosenGroup->locationGroupId) {
            group = static_cast<int>(i);
        }
    }
    _groups->setItems(groupTexts, group);
    _groups->setUsable(_choice.isDataAdmin());

    const std::shared_ptr<const Location> chosenLocation = _choice.chosenLocation();
    const bool all = _choice.listsAllLocations();
    _locations->followBinding(all);
    _locationList = {blankLocation()};
    for (const std::shared_ptr<Location> &location : all ? _allLocations : _choice.groupLocations()) {
        _locationList << location;
    }
    QStringList locationTexts;
    int location = -1;
    for (qsizetype i = 0; i < _locationList.size(); ++i) {
        locationTexts << _locationList.at(i)->locationName;
        if (!chosenLocation->locationName.isEmpty() && _locationList.at(i)->locationId == chosenLocation->locationId) {
            location = static_cast<int>(i);
        }
    }
    _locations->setItems(locationTexts, location);
}

} // namespace hv
