#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/emergency_user.h"
#include "model/local_db/local_db.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Computes the offline-login hash of a password with a record's salt.
using PasswordHasher = std::function<QCoro::Task<QString>(QString password, QString salt)>;

// The server's list of offline-login users (the account repository's fetchEmergencyUsers).
using EmergencyUsersFetch = std::function<QCoro::Task<Result<QList<std::shared_ptr<EmergencyUser>>>>()>;

// The hash of EasyCrypt with the build-time pepper, on a worker thread.
[[nodiscard]] PasswordHasher easyCryptHasher();

// The offline login: keeps the local copy of the offline-login users and checks typed credentials against
// it. Built by an auto-dispose provider; sync keeps that provider alive until it ends.
class EmergencyUsersService final : public std::enable_shared_from_this<EmergencyUsersService>
{
public:
    EmergencyUsersService(Ref ref, EmergencyUsersFetch fetch, PasswordHasher hasher = easyCryptHasher());
    Q_DISABLE_COPY_MOVE(EmergencyUsersService)
    ~EmergencyUsersService() = default;

    // Takes the open database from isarProvider once.
    QCoro::Task<void> init();

    // Replaces the local collection with the server's list in one transaction. True on success and when
    // the request was cancelled (the collection then stays); false for any other failure and when the
    // provider was disposed before the request. Database errors and replies that do not decode propagate.
    QCoro::Task<bool> sync();

    // The record whose company and user ID equal the given ones exactly and whose hash matches the
    // password, or null. Candidates are hashed one after the other, in id order.
    QCoro::Task<std::shared_ptr<EmergencyUser>> getUser(QString companyId, QString userId, QString password);

private:
    Ref _ref;
    EmergencyUsersFetch _fetch;
    PasswordHasher _hasher;
    std::shared_ptr<LocalDb> _db;
};

} // namespace hv
