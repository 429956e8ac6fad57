#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include "common/constant/preference_key.h"

namespace hv {

struct AccountAttribute;
struct Auth;
struct Location;

// The one typed gateway to the preference store (keys in PreferenceKey). Reads are synchronous and never fail
// for a missing key; a setter changes what the getters return at once and completes when the change is on
// disk, failing with the write's error.
class SharedPreference final
{
public:
    SharedPreference() = delete;

    // Opens the store in the folder, reads the token (TokenStorage must have its store installed), then moves
    // a token that earlier versions left in the preferences to secure storage.
    static QCoro::Task<> init(QString folder);
    // Closes the store after writing what is pending; tests call it between cases.
    static void reset();

    // Token first, then "company_id", "user_id", "role" and "expires_in" (0 without a lifetime), each write
    // awaited in turn. An absent text is stored as the text null.
    static QCoro::Task<> login(Auth auth);
    // Deletes the token, then removes "role", "expires_in", "account_attributes" and "offline_em_login_time".
    // Every step runs even when an earlier one fails; the first failure is rethrown at the end.
    static QCoro::Task<> logout();
    // The session of the cached token with the stored IDs and role, or nothing without a token.
    [[nodiscard]] static std::optional<Auth> loadAuth();

    [[nodiscard]] static QString getCompanyId();
    [[nodiscard]] static QString getUserId();
    [[nodiscard]] static std::optional<QString> getRole();

    [[nodiscard]] static std::optional<QString> getString(QStringView key);
    static QCoro::Task<> setString(QStringView key, QString value);
    // False when absent.
    [[nodiscard]] static bool getBool(QStringView key);
    static QCoro::Task<> setBool(QStringView key, bool value);
    // "block1NowPage" only.
    [[nodiscard]] static std::optional<qint64> getInt();
    static QCoro::Task<> setInt(qint64 value);

    // Absent when the key is missing, empty or does not decode.
    [[nodiscard]] static std::optional<AccountAttribute> getAccountAttribute();
    // Starts the write without waiting for it.
    static void saveAccountAttribute(const AccountAttribute &attribute);
    // The user's base, or null.
    [[nodiscard]] static std::shared_ptr<Location> getLocation();

    // The two stored local times. Both read through parseLocalDateTime: a text it cannot read is absent.
    [[nodiscard]] static std::optional<QDateTime> getLocalDbUpdatedAt();
    // As 2024-05-01 09:30:00.123, in local time.
    static QCoro::Task<> setLocalDbUpdatedAt(const QDateTime &value);
    [[nodiscard]] static std::optional<QDateTime> getOfflineEmLoginTime();
    // As 2024-05-01T09:30:00.123, in local time.
    static QCoro::Task<> setOfflineEmLoginTime(const QDateTime &value);

    // The one reader of stored local times: the blank or the "T" form, any number of fraction digits (cut to
    // milliseconds). Never throws; nothing for a text it cannot read.
    [[nodiscard]] static std::optional<QDateTime> parseLocalDateTime(QStringView text);
};

} // namespace hv
