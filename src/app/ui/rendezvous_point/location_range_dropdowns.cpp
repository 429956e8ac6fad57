/*
 * Fills the group and base boxes from the shared lists and passes picks on to the range choice.
 * Each loaded list is kept here and leads to showChoice, which rebuilds the lines of both boxes
 * from these lists and the current choice. A pick travels back as a line index, so the lists must
 * stay in the same order as the lines. The choice is held by reference and must outlive this
 * object.
 */
#include "ui/rendezvous_point/location_range_dropdowns.h"

#include <QComboBox>
#include <QStringList>

#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

LocationRangeDropdowns::LocationRangeDropdowns(ProviderContainer &container, LocationRangeChoice &choice, int width,
                                               QWidget *owner)
    : QObject(owner), _choice(choice), _groups(conditionDropdown(u"locationGroupDropdown"_s, width, owner)),
      _locations(conditionDropdown(u"locationDropdown"_s, width, owner))
{
    // Both boxes already exist at this point, which showChoice needs because it fills the two
    // together.
    _groups->bind(container, locationGroupNotifierProvider,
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
    connect(_groups, &BoundDropdown::picked, this, [this](int index) {
        if (index >= 0 && index < _groupList.size()) {
            _choice.chooseLocationGroup(_groupList.at(index));
        }
    });
    // Every base, for "全拠点グループ"; only a data administrator gets there.
    if (_choice.isDataAdmin()) {
        // The role is asked once here, so the choice must know its user before this object is
        // built.
        _locations->bind(container, locationNotifierProvider, [this](const QList<std::shared_ptr<Location>> &all) {
            _allLocations = all;
            showChoice();
        });
    }
    connect(_locations, &BoundDropdown::picked, this, [this](int index) {
        if (index >= 0 && index < _locationList.size()) {
            _choice.chooseLocation(_locationList.at(index));
        }
    });
}

LocationRangeDropdowns::~LocationRangeDropdowns() = default;

BoundDropdown *LocationRangeDropdowns::conditionDropdown(const QString &objectName, int width, QWidget *parent)
{
    auto *dropdown = new BoundDropdown(objectName, QString(), false, parent);
    QComboBox *box = dropdown->box();
    // Appended to the box's own style sheet, which setStyleSheet would otherwise replace.
    box->setStyleSheet(box->styleSheet() + u"QComboBox:disabled { background-color: #EEEEEE; color: #6C6C6C; }"_s);
    dropdown->setFixedWidth(width);
    return dropdown;
}

void LocationRangeDropdowns::showChoice()
{
    const std::shared_ptr<const LocationGroup> chosenGroup = _choice.chosenLocationGroup();
    QStringList groupTexts;
    int group = -1;
    for (qsizetype i = 0; i < _groupList.size(); ++i) {
        groupTexts << _groupList.at(i)->locationGroupName;
        // Before any choice the group has id 0 and no name; the name test keeps it from matching a
        // listed group by id, and the index stays -1.
        if (!chosenGroup->locationGroupName.isEmpty() &&
            _groupList.at(i)->locationGroupId == chosenGroup->locationGroupId) {
            group = static_cast<int>(i);
        }
    }
    _groups->setItems(groupTexts, group);
    _groups->setUsable(_choice.isDataAdmin());

    const std::shared_ptr<const Location> chosenLocation = _choice.chosenLocation();
    const bool all = _choice.listsAllLocations();
    // Tells the box whether its lines come from the bound list of every base or from a single
    // group.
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
