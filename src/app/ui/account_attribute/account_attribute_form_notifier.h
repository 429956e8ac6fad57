#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QSet>

#include "model/entity/account_attribute.h"
#include "model/entity/add_account_attribute_entity.h"
#include "model/entity/location.h"
#include "model/entity/location_group.h"
#include "state/async_value.h"
#include "state/provider.h"
#include "ui/common/provider/location_provider.h"

namespace hv {

namespace account_attribute_detail {
[[nodiscard]] std::shared_ptr<LocationGroup> noGroup(Ref ref);
[[nodiscard]] bool notPicked(Ref ref);
} // namespace account_attribute_detail

// The attribute form's choices; a group with id 0 and no name is "nothing chosen". All of them live while
// the form is open, so each opening starts empty.
inline constexpr StateProvider<std::shared_ptr<LocationGroup>> rpLocationGroupProvider{
    &account_attribute_detail::noGroup, ProviderLifetime::autoDispose};
inline constexpr StateProvider<std::shared_ptr<LocationGroup>> csLocationGroupProvider{
    &account_attribute_detail::noGroup, ProviderLifetime::autoDispose};
// The user picked a value in that box since the form opened (the value shown counts too).
inline constexpr StateProvider<bool> updateLocationDropDownChangeProvider{&account_attribute_detail::notPicked,
                                                                          ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> updateRpLocationGroupDropDownChangeProvider{&account_attribute_detail::notPicked,
                                                                                 ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> updateCsLocationGroupDropDownChangeProvider{&account_attribute_detail::notPicked,
                                                                                 ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> doneButtonProvider{&account_attribute_detail::notPicked,
                                                        ProviderLifetime::autoDispose};

// The three boxes of the form.
enum class AttributeBox { location, rpGroup, csGroup };

// The rules of the attribute form over its choice providers: what each box offers and shows, the picks,
// the fill of the edit form and the done rule. Bases and groups are matched by id only. `editing` is the
// attribute the edit form changes, none when registering.
class AccountAttributeFormNotifier final
{
public:
    explicit AccountAttributeFormNotifier(Ref ref);
    Q_DISABLE_COPY_MOVE(AccountAttributeFormNotifier)
    ~AccountAttributeFormNotifier();

    // The ids of the bases that attributes already have; none while the list loads or has failed.
    [[nodiscard]] static QSet<qint64> usedLocationIds(const AsyncValue<QList<AccountAttribute>> &attributes);
    // The bases of `all` in order without the used ones; the edited attribute's own base stays.
    [[nodiscard]] static QList<std::shared_ptr<Location>>
    offeredLocations(const QList<std::shared_ptr<Location>> &all, const QSet<qint64> &used,
                     const std::optional<AccountAttribute> &editing);
    // The groups of `all` in order whose flag for the box is set; an absent flag is not set.
    [[nodiscard]] static QList<std::shared_ptr<LocationGroup>>
    offeredGroups(const QList<std::shared_ptr<LocationGroup>> &all, AttributeBox box);
    // The element of the whole list that the box shows, or null for its hint.
    [[nodiscard]] std::shared_ptr<Location> shownLocation(const QList<std::shared_ptr<Location>> &all,
                                                          const std::optional<AccountAttribute> &editing) const;
    [[nodiscard]] std::shared_ptr<LocationGroup> shownGroup(const QList<std::shared_ptr<LocationGroup>> &all,
                                                            AttributeBox box) const;

    // A user's pick: the choice, the box's pick flag, then the done rule.
    void pickLocation(const std::shared_ptr<Location> &location, const std::optional<AccountAttribute> &editing);
    void pickGroup(AttributeBox box, const std::shared_ptr<LocationGroup> &group,
                   const std::optional<AccountAttribute> &editing);
    // Fills a box of the edit form from its list once it has one, while the box has no choice; the pick
    // flags stay as they are.
    void prefillLocation(const QList<std::shared_ptr<Location>> &all, const AccountAttribute &editing);
    void prefillGroup(AttributeBox box, const QList<std::shared_ptr<LocationGroup>> &all,
                      const AccountAttribute &editing);

    // Register: a base and both groups chosen. Edit: something picked since opening, and a base with a name,
    // so that an attribute is never renamed to nothing.
    void applyDoneRule(const std::optional<AccountAttribute> &editing);

    // The bodies of the saves; the attribute is always named after its base.
    [[nodiscard]] AddAccountAttributeEntity addEntity() const;
    [[nodiscard]] EditingAccountAttributeEntity editingEntity(const AccountAttribute &editing) const;

private:
    [[nodiscard]] std::shared_ptr<LocationGroup> chosenGroup(AttributeBox box) const;

    Ref _ref;
};

namespace account_attribute_detail {
[[nodiscard]] std::shared_ptr<AccountAttributeFormNotifier> makeFormNotifier(Ref ref);
} // namespace account_attribute_detail

// Lives while the form is open.
inline constexpr Provider<std::shared_ptr<AccountAttributeFormNotifier>> accountAttributeFormNotifierProvider{
    &account_attribute_detail::makeFormNotifier, ProviderLifetime::autoDispose};

} // namespace hv
