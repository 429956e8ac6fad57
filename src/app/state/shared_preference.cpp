/*
 * Joins two stores behind static functions: the access token goes through TokenStorage, everything
 * else through a single process-wide PreferenceStore. init() must open that store before anything
 * else here touches preferences, and reset() closes it again. login() spreads a session over both
 * stores, loadAuth() puts it together from the cached token and the stored texts, and logout()
 * clears the token and the session keys. Structured values, the account attribute and the two
 * times, are kept as text and decoded on each read.
 */
#include "state/shared_preference.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

#include <QJsonDocument>
#include <QJsonParseError>

#include "common/util/date_time_text.h"
#include "common/util/format_error.h"
#include "common/util/log.h"
#include "common/util/record.h"
#include "model/entity/account_attribute.h"
#include "model/entity/auth.h"
#include "platform/preference_store.h"
#include "state/detach.h"
#include "state/token_storage.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// A function-local static exists from its first use, whatever the start-up order. The reference
// lets init() and reset() replace the pointer itself.
std::shared_ptr<PreferenceStore> &installed()
{
    static std::shared_ptr<PreferenceStore> store;
    return store;
}

PreferenceStore &store()
{
    if (!installed()) {
        throw std::logic_error("the preferences are not open");
    }
    return *installed();
}

// How a login stores an absent text.
QString textForm(const std::optional<QString> &value)
{
    return value.value_or(u"null"_s);
}

// What a logout removes, in this order.
constexpr std::array kSessionKeys{PreferenceKey::kRole, PreferenceKey::kExpiresIn, PreferenceKey::kAccountAttributes,
                                  PreferenceKey::kOfflineEmLoginTime};

// Remembers the first failure and lets the caller go on.
void keepFirst(std::exception_ptr &first)
{
    if (!first) {
        // Works only inside a catch block; elsewhere current_exception() is null and nothing would
        // be kept.
        first = std::current_exception();
    }
}

// A stored local time; absent when the key is missing or its text does not read.
std::optional<QDateTime> storedLocalTime(QStringView key)
{
    const std::optional<QString> text = SharedPreference::getString(key);
    return text ? SharedPreference::parseLocalDateTime(*text) : std::nullopt;
}

} // namespace

QCoro::Task<> SharedPreference::init(QString folder)
{
    installed() = PreferenceStore::open(folder);
    co_await TokenStorage::init();
    const std::optional<QString> legacy = getString(PreferenceKey::kLegacyAccessToken);
    if (legacy) {
        // The old entry goes only after secure storage has taken the token. A failed write throws
        // out of init() and leaves the entry for the next start to move.
        co_await TokenStorage::write(*legacy);
        co_await store().remove(PreferenceKey::kLegacyAccessToken.toString());
    }
}

void SharedPreference::reset()
{
    // From here until the next init(), going through store() throws logic_error.
    installed().reset();
}

QCoro::Task<> SharedPreference::login(Auth auth)
{
    // A failed token write throws here, before a preference has changed.
    co_await TokenStorage::write(textForm(auth.accessToken));
    co_await setString(PreferenceKey::kCompanyId, textForm(auth.companyId));
    co_await setString(PreferenceKey::kUserId, textForm(auth.userId));
    co_await setString(PreferenceKey::kRole, textForm(auth.role));
    co_await store().setInt(PreferenceKey::kExpiresIn.toString(), auth.expiresIn.value_or(0));
}

QCoro::Task<> SharedPreference::logout()
{
    std::exception_ptr first;
    try {
        // deleteToken() empties the cache before it waits for secure storage, so loadAuth() finds
        // no session even when the deletion itself then fails.
        co_await TokenStorage::deleteToken();
    } catch (...) {
        keepFirst(first);
    }
    for (const QStringView key : kSessionKeys) {
        try {
            co_await store().remove(key.toString());
        } catch (...) {
            keepFirst(first);
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

std::optional<Auth> SharedPreference::loadAuth()
{
    std::optional<QString> token = TokenStorage::cachedToken();
    // Presence is tested, not content: the empty token of an offline login still yields a session.
    // The stored lifetime is not read back.
    if (!token) {
        return std::nullopt;
    }
    return Auth{.accessToken = std::move(token),
                .companyId = getString(PreferenceKey::kCompanyId),
                .userId = getString(PreferenceKey::kUserId),
                .role = getRole()};
}

QString SharedPreference::getCompanyId()
{
    return getString(PreferenceKey::kCompanyId).value_or(QString());
}

QString SharedPreference::getUserId()
{
    return getString(PreferenceKey::kUserId).value_or(QString());
}

std::optional<QString> SharedPreference::getRole()
{
    return getString(PreferenceKey::kRole);
}

std::optional<QString> SharedPreference::getString(QStringView key)
{
    return store().getString(key.toString());
}

// Not a coroutine: it hands on the store's own task, so a closed store throws at the call, not
// when the task is awaited.
QCoro::Task<> SharedPreference::setString(QStringView key, QString value)
{
    return store().setString(key.toString(), value);
}

bool SharedPreference::getBool(QStringView key)
{
    return store().getBool(key.toString()).value_or(false);
}

QCoro::Task<> SharedPreference::setBool(QStringView key, bool value)
{
    return store().setBool(key.toString(), value);
}

std::optional<qint64> SharedPreference::getInt()
{
    return store().getInt(PreferenceKey::kBlock1NowPage.toString());
}

QCoro::Task<> SharedPreference::setInt(qint64 value)
{
    return store().setInt(PreferenceKey::kBlock1NowPage.toString(), value);
}

std::optional<AccountAttribute> SharedPreference::getAccountAttribute()
{
    const std::optional<QString> text = getString(PreferenceKey::kAccountAttributes);
    // Checked before parsing, so that an empty text counts as absent without an error in the log.
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    // A stored text that does not decode counts as no attribute: the map and the user's details read it
    // while they build and must not fail for it.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        log.error(u"The stored account attribute is not a JSON object");
        return std::nullopt;
    }
    try {
        // A valid JSON object may still not fit AccountAttribute; the conversion then throws,
        // which ends as absent too.
        return fromJson<AccountAttribute>(document.object());
    } catch (const std::exception &error) {
        log.error(error);
        return std::nullopt;
    }
}

void SharedPreference::saveAccountAttribute(const AccountAttribute &attribute)
{
    // The attribute is encoded before the write starts, so the caller's object need not outlive
    // this call.
    detach(setString(PreferenceKey::kAccountAttributes, QString::fromUtf8(encodeOrdered(attribute))));
}

std::shared_ptr<Location> SharedPreference::getLocation()
{
    const std::optional<AccountAttribute> attribute = getAccountAttribute();
    return attribute ? attribute->location : nullptr;
}

std::optional<QDateTime> SharedPreference::getLocalDbUpdatedAt()
{
    return storedLocalTime(PreferenceKey::kLocalDbUpdatedAt);
}

QCoro::Task<> SharedPreference::setLocalDbUpdatedAt(const QDateTime &value)
{
    // Converted first, because the text holds local time: at UTC+9, 00:30 UTC is stored as 09:30.
    return setString(PreferenceKey::kLocalDbUpdatedAt, dateTimeText(value.toLocalTime()));
}

std::optional<QDateTime> SharedPreference::getOfflineEmLoginTime()
{
    return storedLocalTime(PreferenceKey::kOfflineEmLoginTime);
}

QCoro::Task<> SharedPreference::setOfflineEmLoginTime(const QDateTime &value)
{
    return setString(PreferenceKey::kOfflineEmLoginTime, iso8601String(value.toLocalTime()));
}

std::optional<QDateTime> SharedPreference::parseLocalDateTime(QStringView text)
{
    try {
        // An unreadable text arrives as a FormatError; turned into nullopt, it looks to both time
        // getters like a missing key.
        return parseIso8601(text);
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

} // namespace hv
