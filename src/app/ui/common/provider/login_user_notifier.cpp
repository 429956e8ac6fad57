/*
 * Builds the user of a session and then completes that user's account attribute through the
 * repositories, one awaited call after the other. The steps share the one User object held by
 * loginUserProvider and pass a Run along, which pins the session and user they began with. After
 * each wait userOf decides whether the step may still write; null means it must leave without
 * touching anything.
 */
#include "ui/common/provider/login_user_notifier.h"

#include <utility>

#include "common/util/log.h"
#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

std::shared_ptr<User> userOfSession(const Auth *session)
{
    if (!session) {
        return User::emptyUser();
    }
    auto user = std::make_shared<User>();
    // A missing ID becomes an empty string, and fetchUserDetail takes an empty user ID as nothing
    // to load.
    user->userId = session->userId.value_or(QString());
    user->companyId = session->companyId.value_or(QString());
    user->role = session->role.value_or(QString());
    user->accountAttribute = SharedPreference::getAccountAttribute();
    return user;
}

// What a run started for: the session and its user object.
struct LoginUserNotifier::Run {
    std::shared_ptr<const Auth> session;
    std::shared_ptr<User> user;
};

LoginUserNotifier::LoginUserNotifier(Ref ref)
    : _ref(std::move(ref)), _accountLinks(_ref.read(accountLinkRepositoryProvider)),
      _accountAttributes(_ref.read(accountAttributeRepositoryProvider)),
      _locations(_ref.read(locationRepositoryProvider)), _locationGroups(_ref.read(locationGroupRepositoryProvider))
{}

LoginUserNotifier::~LoginUserNotifier() = default;

std::shared_ptr<User> LoginUserNotifier::userOf(const Run &run) const
{
    // Both comparisons are by pointer, so a new session object ends the run even for the same user
    // ID. The user is compared as well because logout() swaps it while the session may still be
    // the same.
    if (!_ref.mounted() || _ref.read(sessionStateProvider) != run.session ||
        _ref.notifier(sessionStateProvider).isEnding() || _ref.read(loginUserProvider) != run.user) {
        return nullptr;
    }
    return run.user;
}

QCoro::Task<> LoginUserNotifier::fetchUserDetail()
{
    // Keeps the notifier alive across the waits. The private steps hold no share of their own and
    // rely on this one.
    const std::shared_ptr<LoginUserNotifier> self = shared_from_this();
    auto run = std::make_shared<const Run>(Run{_ref.read(sessionStateProvider), _ref.read(loginUserProvider)});
    const std::shared_ptr<User> &user = run->user;
    if (!user || user->userId.isEmpty() || user->authority() == UserRole::emergency) {
        co_return; // offline sessions never ask the server
    }
    if (!userOf(*run)) {
        co_return; // the session is ending
    }
    const QString userId = user->userId;
    log.info(u"fetchAccountLink"_s);
    const Result<std::optional<AccountLink>> link = co_await _accountLinks->fetchAccountLink(userId);
    if (link.isFailure() || !userOf(*run)) {
        co_return;
    }
    // A successful answer can still hold no link, or a link without an attribute; the stored
    // attribute then stays.
    if (!link.value() || !link.value()->accountAttributeId) {
        co_return;
    }
    log.info(u"fetchAccountAttribute"_s);
    co_await _fetchAccountAttribute(run, *link.value()->accountAttributeId, userId);
}

void LoginUserNotifier::logout()
{
    // Replacing the object, not emptying it, is what makes userOf refuse a run still waiting.
    _ref.set(loginUserProvider, User::emptyUser());
}

QCoro::Task<> LoginUserNotifier::_fetchAccountAttribute(std::shared_ptr<const Run> run, qint64 accountAttributeId,
                                                        QString userId)
{
    log.info(u"fetchAccountAttribute"_s);
    const Result<std::optional<AccountAttribute>> result =
        co_await _accountAttributes->fetchAccountAttribute(accountAttributeId, std::move(userId));
    const std::shared_ptr<User> user = userOf(*run);
    if (result.isFailure() || !user) {
        co_return;
    }
    const std::optional<AccountAttribute> attribute = result.value();
    // An empty answer clears the attribute, while a failure above keeps the stored one.
    user->accountAttribute = attribute;
    if (!attribute) {
        co_return;
    }
    log.info(u"fetchLocation"_s);
    // The IDs come from the local copy, as the steps below replace the user's attribute.
    if (attribute->location) {
        co_await _fetchLocation(run, attribute->location->locationId);
    }
    log.info(u"fetch csManagementGroup"_s);
    // A failed base lookup does not stop the groups, but an ended session does, before another
    // request goes out.
    if (attribute->csManagementGroup && userOf(*run)) {
        co_await _fetchLocationGroup(run, attribute->csManagementGroup->locationGroupId, false);
    }
    log.info(u"fetch rendezvousPointDisplayGroup "_s);
    if (attribute->rendezvousPointDisplayGroup && userOf(*run)) {
        co_await _fetchLocationGroup(run, attribute->rendezvousPointDisplayGroup->locationGroupId, true);
    }
}

QCoro::Task<> LoginUserNotifier::_fetchLocation(std::shared_ptr<const Run> run, qint64 locationId)
{
    const Result<std::shared_ptr<Location>> result = co_await _locations->fetchLocation(locationId);
    const std::shared_ptr<User> user = userOf(*run);
    if (result.isFailure() || !user || !user->accountAttribute) {
        co_return;
    }
    // Starts from the user's current attribute and changes one member, so what earlier steps set
    // is kept.
    user->accountAttribute = user->accountAttribute->copyWith(&AccountAttribute::location, result.value());
    // Saved before the groups are looked up, so the preferences get them as the attribute's answer
    // gave them.
    SharedPreference::saveAccountAttribute(*user->accountAttribute);
}

QCoro::Task<> LoginUserNotifier::_fetchLocationGroup(std::shared_ptr<const Run> run, qint64 locationGroupId,
                                                     bool isRendezvousPointDisplayGroup)
{
    const Result<std::shared_ptr<LocationGroup>> result = co_await _locationGroups->fetchLocationGroup(locationGroupId);
    const std::shared_ptr<User> user = userOf(*run);
    if (result.isFailure() || !user || !user->accountAttribute) {
        co_return;
    }
    // The flag picks the member to replace: false writes csManagementGroup and leaves the other
    // group alone.
    const auto member = isRendezvousPointDisplayGroup ? &AccountAttribute::rendezvousPointDisplayGroup
                                                      : &AccountAttribute::csManagementGroup;
    user->accountAttribute = user->accountAttribute->copyWith(member, result.value());
}

} // namespace hv
