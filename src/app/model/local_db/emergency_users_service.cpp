/*
 * Keeps a local copy of the offline-login users and checks credentials against it. sync fetches
 * the server's list and swaps the whole collection for it; getUser reads only the local copy, so
 * it needs no request. Both go through init first, which fills the shared database pointer they
 * use.
 */
#include "model/local_db/emergency_users_service.h"

#include <utility>

#include "common/util/easy_crypt.h"
#include "model/local_db/isar_provider.h"

namespace hv {

namespace {

using Users = QList<std::shared_ptr<EmergencyUser>>;

void replaceUsers(WriteTxn &txn, const Users &users)
{
    WriteCollection<EmergencyUser> collection = txn.collection(emergencyUserSchema());
    // Clearing first drops users the new list no longer has; an empty list leaves the collection
    // empty.
    collection.clear();
    collection.putAll(users);
}

Users findUsers(ReadTxn &txn, const QString &companyId, const QString &userId)
{
    // Exact comparisons (IS ?): a user ID differing only in letter case is another user.
    return txn.collection(emergencyUserSchema())
        .where(Filter::allOf({EmergencyUser::companyIdEqualTo(companyId), EmergencyUser::userIdEqualTo(userId)}))
        .findAll();
}

} // namespace

PasswordHasher easyCryptHasher()
{
    return [crypt = EasyCrypt()](QString password, QString salt) {
        return crypt.generatePasswordHash(std::move(password), std::move(salt));
    };
}

EmergencyUsersService::EmergencyUsersService(Ref ref, EmergencyUsersFetch fetch, PasswordHasher hasher)
    : _ref(std::move(ref)), _fetch(std::move(fetch)), _hasher(std::move(hasher))
{}

QCoro::Task<void> EmergencyUsersService::init()
{
    if (_db) {
        co_return;
    }
    // Holds the service alive while the coroutine is suspended, since members are used afterwards;
    // the service must therefore be owned by a shared_ptr.
    const auto self = shared_from_this();
    std::shared_ptr<LocalDb> db = co_await _ref.readFuture(isarProvider);
    // Two overlapping calls can both get past the first check; the one that resumes first sets the
    // pointer.
    if (!_db) {
        _db = std::move(db);
    }
}

QCoro::Task<bool> EmergencyUsersService::sync()
{
    const auto self = shared_from_this();
    if (!_ref.mounted()) {
        co_return false;
    }
    // Held until this ends, also by an exception.
    const KeepAliveLink keepAlive = _ref.keepAlive();
    co_await init();
    // The provider may have been disposed during the wait for the database.
    if (!_ref.mounted()) {
        co_return false;
    }
    const Result<Users> result = co_await _fetch();
    if (result.isFailure()) {
        co_return result.exception()->kind() == TransportErrorKind::cancelled;
    }
    co_await _db->write(&replaceUsers, result.value());
    co_return true;
}

QCoro::Task<std::shared_ptr<EmergencyUser>> EmergencyUsersService::getUser(QString companyId, QString userId,
                                                                           QString password)
{
    const auto self = shared_from_this();
    co_await init();
    const Users candidates = co_await _db->read(&findUsers, std::move(companyId), std::move(userId));
    for (const auto &candidate : candidates) {
        // The password is copied into each call, not moved, because the next candidate needs it
        // too.
        const QString hash = co_await _hasher(password, candidate->salt);
        if (EasyCrypt::hashesEqual(hash, candidate->passwordHash)) {
            co_return candidate;
        }
    }
    co_return std::shared_ptr<EmergencyUser>();
}

} // namespace hv
