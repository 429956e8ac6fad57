/*
 * Decides what the attribute form offers, shows, fills in and sends. The class keeps no choices of
 * its own: they live in the providers reached through `_ref`, so a write there is what makes the
 * dialog render again. Picks and fills both write a choice and then run `applyDoneRule`, which
 * reads the providers back and sets the done button. The save bodies are built from the same
 * providers, so they carry whatever is chosen at that moment.
 */
#include "ui/account_attribute/account_attribute_form_notifier.h"

#include <utility>

namespace hv {

namespace {

// `id` is a pointer to the id member, so one search serves both bases and groups. Null items are
// skipped and the first match wins. The result is the list's own element, not a copy, which the
// dialog needs to find its row by pointer.
template <class T, class Id>
std::shared_ptr<T> findById(const QList<std::shared_ptr<T>> &all, Id T::*id, qint64 wanted)
{
    for (const std::shared_ptr<T> &item : all) {
        if (item && (*item).*id == wanted) {
            return item;
        }
    }
    return nullptr;
}

// A choice counts as made by its name, not by its id: the empty object that stands for "nothing
// chosen" is not null, so a null check alone would accept it.
bool hasName(const std::shared_ptr<Location> &location)
{
    return location && !location->locationName.isEmpty();
}

bool hasName(const std::shared_ptr<LocationGroup> &group)
{
    return group && !group->locationGroupName.isEmpty();
}

// Null and "nothing chosen" both become 0, so the fills can test for a missing choice with one
// comparison.
qint64 idOf(const std::shared_ptr<Location> &location)
{
    return location ? location->locationId : 0;
}

qint64 idOf(const std::shared_ptr<LocationGroup> &group)
{
    return group ? group->locationGroupId : 0;
}

// Returns a reference into `attribute`, which must outlive its use. Any box other than `rpGroup`
// gives the CS group, so this is not to be called for the location box.
const std::shared_ptr<LocationGroup> &groupOf(const AccountAttribute &attribute, AttributeBox box)
{
    return box == AttributeBox::rpGroup ? attribute.rendezvousPointDisplayGroup : attribute.csManagementGroup;
}

} // namespace

namespace account_attribute_detail {

std::shared_ptr<LocationGroup> noGroup(Ref)
{
    return std::make_shared<LocationGroup>();
}

// Start value of the three pick flags and of the done button alike, so a fresh form opens with the
// button off.
bool notPicked(Ref)
{
    return false;
}

std::shared_ptr<AccountAttributeFormNotifier> makeFormNotifier(Ref ref)
{
    return std::make_shared<AccountAttributeFormNotifier>(std::move(ref));
}

} // namespace account_attribute_detail

AccountAttributeFormNotifier::AccountAttributeFormNotifier(Ref ref) : _ref(std::move(ref)) {}

AccountAttributeFormNotifier::~AccountAttributeFormNotifier() = default;

QSet<qint64> AccountAttributeFormNotifier::usedLocationIds(const AsyncValue<QList<AccountAttribute>> &attributes)
{
    QSet<qint64> used;
    // Loading and error are tested before the value, so a list still held during a reload is not
    // used either.
    if (attributes.isLoading() || attributes.hasError() || !attributes.hasValue()) {
        return used;
    }
    for (const AccountAttribute &attribute : *attributes.value()) {
        if (attribute.location) {
            used.insert(attribute.location->locationId);
        }
    }
    return used;
}

QList<std::shared_ptr<Location>>
AccountAttributeFormNotifier::offeredLocations(const QList<std::shared_ptr<Location>> &all, const QSet<qint64> &used,
                                               const std::optional<AccountAttribute> &editing)
{
    // `hasOwn` is kept apart from the id, because `own` is also 0 when there is no own base;
    // comparing ids alone would then let a used base with id 0 through.
    const bool hasOwn = editing && editing->location;
    const qint64 own = hasOwn ? editing->location->locationId : 0;
    QList<std::shared_ptr<Location>> offered;
    for (const std::shared_ptr<Location> &location : all) {
        // Example: with bases 1, 2 and 3 of which 1 and 2 are used, registering offers 3, while
        // editing the attribute of base 2 offers 2 and 3.
        if (location && (!used.contains(location->locationId) || (hasOwn && own == location->locationId))) {
            offered.append(location);
        }
    }
    return offered;
}

QList<std::shared_ptr<LocationGroup>>
AccountAttributeFormNotifier::offeredGroups(const QList<std::shared_ptr<LocationGroup>> &all, AttributeBox box)
{
    QList<std::shared_ptr<LocationGroup>> offered;
    for (const std::shared_ptr<LocationGroup> &group : all) {
        if (!group) {
            continue;
        }
        // The two flags are independent, so a group with both set is offered in both boxes.
        const std::optional<bool> &flag =
            box == AttributeBox::rpGroup ? group->isRendezvousPointDisplayGroup : group->isCsManagementGroup;
        if (flag.value_or(false)) {
            offered.append(group);
        }
    }
    return offered;
}

std::shared_ptr<Location>
AccountAttributeFormNotifier::shownLocation(const QList<std::shared_ptr<Location>> &all,
                                            const std::optional<AccountAttribute> &editing) const
{
    const std::shared_ptr<Location> chosen = _ref.read(locationProvider);
    // A named choice decides alone: if its id is not in `all`, the result is null and the edited
    // attribute's base is not used instead.
    if (hasName(chosen)) {
        return findById(all, &Location::locationId, chosen->locationId);
    }
    if (editing && editing->location) {
        return findById(all, &Location::locationId, editing->location->locationId);
    }
    return nullptr;
}

// Has no fallback to the edited attribute, unlike `shownLocation`: a stored group appears only
// after `prefillGroup` has made it the choice.
std::shared_ptr<LocationGroup>
AccountAttributeFormNotifier::shownGroup(const QList<std::shared_ptr<LocationGroup>> &all, AttributeBox box) const
{
    const std::shared_ptr<LocationGroup> chosen = chosenGroup(box);
    return hasName(chosen) ? findById(all, &LocationGroup::locationGroupId, chosen->locationGroupId) : nullptr;
}

// The choice and the flag must be written before `applyDoneRule`, which reads both back from the
// providers.
void AccountAttributeFormNotifier::pickLocation(const std::shared_ptr<Location> &location,
                                                const std::optional<AccountAttribute> &editing)
{
    _ref.set(locationProvider, location);
    _ref.set(updateLocationDropDownChangeProvider, true);
    applyDoneRule(editing);
}

// For the location box neither branch applies, and only the done rule runs.
void AccountAttributeFormNotifier::pickGroup(AttributeBox box, const std::shared_ptr<LocationGroup> &group,
                                             const std::optional<AccountAttribute> &editing)
{
    if (box == AttributeBox::rpGroup) {
        _ref.set(rpLocationGroupProvider, group);
        _ref.set(updateRpLocationGroupDropDownChangeProvider, true);
    } else if (box == AttributeBox::csGroup) {
        _ref.set(csLocationGroupProvider, group);
        _ref.set(updateCsLocationGroupDropDownChangeProvider, true);
    }
    applyDoneRule(editing);
}

// Called on each render of the edit form, so it must do nothing once a base is chosen; the id test
// keeps it from overwriting a user's pick.
void AccountAttributeFormNotifier::prefillLocation(const QList<std::shared_ptr<Location>> &all,
                                                   const AccountAttribute &editing)
{
    if (editing.accountAttributeName.isEmpty() || idOf(_ref.read(locationProvider)) != 0 || !editing.location) {
        return;
    }
    // The list's element is chosen rather than the one inside `editing`, so the name sent later is
    // the one the list holds now. Without a match nothing is set, and a later render tries again.
    if (const std::shared_ptr<Location> found = findById(all, &Location::locationId, editing.location->locationId)) {
        _ref.set(locationProvider, found);
        applyDoneRule(editing);
    }
}

void AccountAttributeFormNotifier::prefillGroup(AttributeBox box, const QList<std::shared_ptr<LocationGroup>> &all,
                                                const AccountAttribute &editing)
{
    const std::shared_ptr<LocationGroup> &stored = groupOf(editing, box);
    if (editing.accountAttributeName.isEmpty() || idOf(chosenGroup(box)) != 0 || !stored) {
        return;
    }
    // Searches the whole list and not only the groups offered for this box, so a stored group is
    // found even when its flag is not set.
    const std::shared_ptr<LocationGroup> found =
        findById(all, &LocationGroup::locationGroupId, stored->locationGroupId);
    if (!found) {
        return;
    }
    _ref.set(box == AttributeBox::rpGroup ? rpLocationGroupProvider : csLocationGroupProvider, found);
    // A fill sets no pick flag, so on its own it does not enable the button of an untouched form.
    applyDoneRule(editing);
}

// Editing example: with the base filled in and nothing picked the button is off; picking an RP
// group turns it on, even if it is the stored one, since no method here clears a flag. Registering
// example: a base and an RP group leave it off until a CS group is chosen too.
void AccountAttributeFormNotifier::applyDoneRule(const std::optional<AccountAttribute> &editing)
{
    const bool baseChosen = hasName(_ref.read(locationProvider));
    bool enabled = false;
    if (editing) {
        const bool picked = _ref.read(updateLocationDropDownChangeProvider) ||
                            _ref.read(updateRpLocationGroupDropDownChangeProvider) ||
                            _ref.read(updateCsLocationGroupDropDownChangeProvider);
        enabled = picked && baseChosen;
    } else {
        enabled =
            baseChosen && hasName(chosenGroup(AttributeBox::rpGroup)) && hasName(chosenGroup(AttributeBox::csGroup));
    }
    _ref.set(doneButtonProvider, enabled);
}

// Does not check the choices: a missing base gives an empty name and id 0, a missing group id 0.
// When registering, the done rule asks for all three first.
AddAccountAttributeEntity AccountAttributeFormNotifier::addEntity() const
{
    const std::shared_ptr<Location> location = _ref.read(locationProvider);
    return AddAccountAttributeEntity{.accountAttributeName = location ? location->locationName : QString(),
                                     .locationId = idOf(location),
                                     .rendezvousPointDisplayGroupId = idOf(chosenGroup(AttributeBox::rpGroup)),
                                     .csManagementGroupId = idOf(chosenGroup(AttributeBox::csGroup))};
}

// Only the attribute's id comes from `editing`; the rest are the current choices, sent in full and
// not as differences. Boxes the user never touched therefore depend on the fills having run.
EditingAccountAttributeEntity AccountAttributeFormNotifier::editingEntity(const AccountAttribute &editing) const
{
    const AddAccountAttributeEntity values = addEntity();
    return EditingAccountAttributeEntity{.accountAttributeId = editing.accountAttributeId,
                                         .accountAttributeName = values.accountAttributeName,
                                         .locationId = values.locationId,
                                         .rendezvousPointDisplayGroupId = values.rendezvousPointDisplayGroupId,
                                         .csManagementGroupId = values.csManagementGroupId};
}

// Any box other than `rpGroup` reads the CS choice, so the location box must not be passed.
std::shared_ptr<LocationGroup> AccountAttributeFormNotifier::chosenGroup(AttributeBox box) const
{
    return box == AttributeBox::rpGroup ? _ref.read(rpLocationGroupProvider) : _ref.read(csLocationGroupProvider);
}

} // namespace hv
