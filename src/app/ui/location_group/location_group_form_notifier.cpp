/*
 * Keeps the group form's state and the rules on it. An edit copies the state, alters the copy and
 * hands it to change, which works out the done flag and publishes both at once; filling, the taken
 * mark and the failed-save rule call setState directly, because they treat that flag differently.
 * The name lives both in the state and in the text controller, and each updates the other until
 * they are equal. The save flag is separate from the form and ties a shared busy value to an
 * object's lifetime.
 */
#include "ui/location_group/location_group_form_notifier.h"

#include <algorithm>
#include <utility>

namespace hv {

namespace {

// Compares ids, not pointers, since a fetched list may hold another object for the same base. The
// entries are not tested for null: choose and prefill keep nulls out of the list.
bool isChosen(const QList<std::shared_ptr<Location>> &chosen, qint64 locationId)
{
    return std::any_of(chosen.cbegin(), chosen.cend(), [locationId](const std::shared_ptr<Location> &location) {
        return location->locationId == locationId;
    });
}

// A name, one base and one kind give true; a name and 15 bases without a kind give false.
bool doneAllowed(const LocationGroupFormState &form)
{
    const bool anyKind =
        std::any_of(form.kinds.cbegin(), form.kinds.cend(), [](const GroupTypeEntry &entry) { return entry.checked; });
    return !form.name.isEmpty() && !form.chosen.isEmpty() && anyKind;
}

} // namespace

// _raised has to take the old value before the body sets the flag; read afterwards, it would make
// every save look like a later one.
LocationGroupSaveFlag::LocationGroupSaveFlag(ProviderContainer &container)
    : _container(&container), _raised(!container.read(isEditLocationGroupProvider))
{
    if (_raised) {
        container.set(isEditLocationGroupProvider, true);
    }
}

LocationGroupSaveFlag::~LocationGroupSaveFlag()
{
    // The QPointer turns null if the container is destroyed first, and then there is nothing left
    // to lower.
    if (_raised && _container) {
        _container->set(isEditLocationGroupProvider, false);
    }
}

LocationGroupFormNotifier::LocationGroupFormNotifier() : Notifier(LocationGroupFormState{})
{
    connect(&_nameController, &TextController::textChanged, this, [this] { setName(_nameController.text()); });
}

LocationGroupFormNotifier::~LocationGroupFormNotifier() = default;

// change() also leads back here by setting the controller's text; the equality test ends that
// loop.
void LocationGroupFormNotifier::setName(const QString &name)
{
    // The fill of the edit form sets the box too, and must not apply the done rule.
    if (name == state().name) {
        return;
    }
    LocationGroupFormState next = state();
    next.name = name;
    change(std::move(next));
}

void LocationGroupFormNotifier::setKindChecked(int kind, bool checked)
{
    LocationGroupFormState next = state();
    next.kinds.at(kind).checked = checked;
    change(std::move(next));
}

// Goes by the state rather than the check box, so the box follows with the next render.
void LocationGroupFormNotifier::flipKind(int kind)
{
    setKindChecked(kind, !state().kinds.at(kind).checked);
}

// A null base, a duplicate or a 16th base leaves the state untouched and publishes nothing.
void LocationGroupFormNotifier::choose(const std::shared_ptr<Location> &location)
{
    if (!location || !canChooseMore() || isChosen(state().chosen, location->locationId)) {
        return;
    }
    LocationGroupFormState next = state();
    next.chosen.append(location);
    change(std::move(next));
}

// An id that is not chosen removes nothing, yet the done rule is still applied.
void LocationGroupFormNotifier::remove(qint64 locationId)
{
    LocationGroupFormState next = state();
    next.chosen.removeIf(
        [locationId](const std::shared_ptr<Location> &chosen) { return chosen->locationId == locationId; });
    change(std::move(next));
}

void LocationGroupFormNotifier::applyDoneRule(bool isError)
{
    LocationGroupFormState next = state();
    next.doneEnabled = !isError && doneAllowed(next);
    setState(std::move(next));
}

// Leaves doneEnabled as it was, so marking or clearing the message cannot switch the button.
void LocationGroupFormNotifier::setNameTaken(bool taken)
{
    LocationGroupFormState next = state();
    next.nameTaken = taken;
    setState(std::move(next));
}

void LocationGroupFormNotifier::prefill(const LocationGroup &group)
{
    if (!state().firstBuild) {
        return;
    }
    LocationGroupFormState next = state();
    next.firstBuild = false;
    next.name = group.locationGroupName;
    next.kinds.at(kDisplayKind).checked = group.isRendezvousPointDisplayGroup.value_or(false);
    next.kinds.at(kManagementKind).checked = group.isCsManagementGroup.value_or(false);
    // Nulls and repeated ids are dropped, but the limit is not applied: a group that comes with 16
    // bases keeps them all, and choosing opens again once 14 are left.
    next.chosen.clear();
    if (group.locations) {
        for (const std::shared_ptr<Location> &location : *group.locations) {
            if (location && !isChosen(next.chosen, location->locationId)) {
                next.chosen.append(location);
            }
        }
    }
    // The state must hold the name before the controller gets it. The text change then finds an
    // equal name in setName and stops; in the other order it would run change and could enable the
    // done button.
    setState(std::move(next));
    _nameController.setText(group.locationGroupName);
}

EditingLocationGroupEntity LocationGroupFormNotifier::entity(std::optional<qint64> locationGroupId) const
{
    const LocationGroupFormState &form = state();
    QList<qint64> ids;
    ids.reserve(form.chosen.size());
    for (const std::shared_ptr<Location> &location : form.chosen) {
        ids.append(location->locationId);
    }
    return EditingLocationGroupEntity{.locationGroupId = locationGroupId,
                                      .locationGroupName = form.name,
                                      .isRendezvousPointDisplayGroup = form.kinds.at(kDisplayKind).checked,
                                      .isCsManagementGroup = form.kinds.at(kManagementKind).checked,
                                      .locationIds = std::move(ids)};
}

// Bases 1, 2, 3 with 2 chosen give 1, 3. Null entries are skipped, so callers may dereference the
// result.
QList<std::shared_ptr<Location>> LocationGroupFormNotifier::offered(const QList<std::shared_ptr<Location>> &all,
                                                                    const QList<std::shared_ptr<Location>> &chosen)
{
    QList<std::shared_ptr<Location>> result;
    for (const std::shared_ptr<Location> &location : all) {
        if (location && !isChosen(chosen, location->locationId)) {
            result.append(location);
        }
    }
    return result;
}

void LocationGroupFormNotifier::change(LocationGroupFormState next)
{
    next.doneEnabled = doneAllowed(next);
    // `next` is moved from here, so the name below is read back from state().
    setState(std::move(next));
    // A name set from here shows in the box; a name typed there is equal already.
    _nameController.setText(state().name);
}

} // namespace hv
