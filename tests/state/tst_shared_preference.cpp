/*
 * Checks what the preferences and the token storage keep, in memory, in the preference file and in
 * secure storage. A test may first put a file or a token in place, then calls open, which loads
 * both stores, and from there uses the static getters and setters. Results are read through the
 * getters and, where the disk matters, from the raw file. The access token belongs in secure
 * storage only, while company, user, role and the other settings live in the file. Since the
 * getters and setters are static, init makes new temporary preferences for each test and cleanup
 * drops them.
 */
#include <memory>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "common/util/record.h"
#include "model/entity/account_attribute.h"
#include "model/entity/auth.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/await_task.h"
#include "support/memory_secure_store.h"
#include "support/temporary_preferences.h"

using namespace Qt::StringLiterals;

using hv::SharedPreference;
using hv::TokenStorage;
using hv::test::awaitTask;
using hv::test::MemorySecureStore;
using hv::test::TemporaryPreferences;
namespace Key = hv::PreferenceKey;

namespace {

using Operation = MemorySecureStore::Operation;

QString key(QStringView name)
{
    return name.toString();
}

// A file that cannot be opened reads as empty bytes, which onDisk then reports as undefined for
// any key.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file object closes at the end of the function, so the bytes are written out before the
// caller opens the preferences.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray json(const QJsonObject &values)
{
    return QJsonDocument(values).toJson();
}

// Passing std::nullopt gives a login without a lifetime, which is not the same input as a lifetime
// of 0.
hv::Auth onlineAuth(std::optional<qint64> expiresIn = 3600)
{
    return {.accessToken = u"secret-token-1"_s,
            .expiresIn = expiresIn,
            .tokenType = u"bearer"_s,
            .companyId = u"C001"_s,
            .userId = u"pilot1"_s,
            .role = u"heli_cs"_s};
}

// The base location is shared by the account and by the display group's list, so the round trip
// has to carry it in both places. The management group has no locations, which covers an empty
// list as well.
hv::AccountAttribute attributeWithBaseAndGroups()
{
    auto base = std::make_shared<hv::Location>(hv::Location{.locationId = 7,
                                                            .locationName = u"東京ヘリポート"_s,
                                                            .latitude = 35.63,
                                                            .longitude = 139.83,
                                                            .flightSpeed = 120});
    auto display = std::make_shared<hv::LocationGroup>(
        hv::LocationGroup{.locationGroupId = 3,
                          .locationGroupName = u"関東"_s,
                          .isRendezvousPointDisplayGroup = true,
                          .locations = hv::ConstList<std::shared_ptr<hv::Location>>{base}});
    auto managed = std::make_shared<hv::LocationGroup>(
        hv::LocationGroup{.locationGroupId = 4, .locationGroupName = u"CS"_s, .isCsManagementGroup = true});
    return {.accountAttributeId = 11,
            .accountAttributeName = u"隊員"_s,
            .location = base,
            .rendezvousPointDisplayGroup = display,
            .csManagementGroup = managed};
}

} // namespace

class TestSharedPreference final : public QObject
{
    Q_OBJECT

private slots:
    // The preferences are created but not opened, so a test can still prepare the file and the
    // secure store.
    void init() { _preferences = std::make_unique<TemporaryPreferences>(); }
    void cleanup() { _preferences.reset(); }

    void freshInstallReadsTheDefaults()
    {
        open();
        QCOMPARE(TokenStorage::cachedToken(), std::nullopt);
        // Loaded and without a token are separate facts: here the secure store was read and held
        // nothing.
        QVERIFY(TokenStorage::isLoaded());
        QCOMPARE(SharedPreference::loadAuth(), std::nullopt);
        // The IDs default to empty text while an unset role is absent, so callers must test the
        // two differently.
        QCOMPARE(SharedPreference::getCompanyId(), QString());
        QCOMPARE(SharedPreference::getUserId(), QString());
        QCOMPARE(SharedPreference::getRole(), std::nullopt);
        QCOMPARE(SharedPreference::getBool(Key::kDidSetupLocalDb), false);
        QCOMPARE(SharedPreference::getInt(), std::nullopt);
        QVERIFY(!SharedPreference::getAccountAttribute());
        QCOMPARE(SharedPreference::getLocation(), nullptr);
    }

    void initReadsTheTokenFromSecureStorage()
    {
        // The token has to be in place before open, because that is when it is read into the
        // cache.
        awaitTask(secure().write(key(Key::kSecureAccessToken), u"kept"_s));
        writeFile(_preferences->filePath(), json({{key(Key::kCompanyId), u"C001"_s},
                                                  {key(Key::kUserId), u"pilot1"_s},
                                                  {key(Key::kRole), u"heli_general"_s}}));
        open();
        const std::optional<hv::Auth> auth = SharedPreference::loadAuth();
        QVERIFY(auth);
        // The session is put together from two stores: the token from secure storage, the other
        // three fields from the file. Lifetime and token type are absent.
        QCOMPARE(
            *auth,
            (hv::Auth{
                .accessToken = u"kept"_s, .companyId = u"C001"_s, .userId = u"pilot1"_s, .role = u"heli_general"_s}));
    }

    // A token left in the preferences by an earlier version moves to secure storage, replacing one there,
    // and never stays on disk.
    void initMovesALegacyToken()
    {
        // Both places hold a token, so the test shows which one wins: legacy-secret from the file
        // replaces older.
        awaitTask(secure().write(key(Key::kSecureAccessToken), u"older"_s));
        writeFile(_preferences->filePath(), json({{key(Key::kLegacyAccessToken), u"legacy-secret"_s}}));
        open();
        QCOMPARE(TokenStorage::cachedToken(), u"legacy-secret"_s);
        QCOMPARE(secure().values().value(key(Key::kSecureAccessToken)), u"legacy-secret"_s);
        QCOMPARE(SharedPreference::getString(Key::kLegacyAccessToken), std::nullopt);
        // The raw bytes are searched because the getter above looks at one key only and would miss
        // a copy left elsewhere in the file.
        QVERIFY(!file().contains("legacy-secret"));
    }

    void initFailsWhenSecureStorageDoesNotAnswer()
    {
        secure().setFailing(Operation::read);
        QVERIFY_THROWS_EXCEPTION(hv::SecureStoreError, open());
        // A failed read leaves the storage unloaded, which keeps it apart from a fresh install,
        // where it is loaded but empty.
        QVERIFY(!TokenStorage::isLoaded());
    }

    void initFailsOnAFileWithoutObject()
    {
        // This is valid JSON whose top level is an array, so it is the missing object and not a
        // syntax error that is refused.
        writeFile(_preferences->filePath(), "[]");
        QVERIFY_THROWS_EXCEPTION(hv::PreferenceStoreError, open());
    }

    void loginStoresTheSession_data()
    {
        QTest::addColumn<hv::Auth>("auth");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("companyId");
        QTest::addColumn<qint64>("expiresIn");
        QTest::newRow("online") << onlineAuth() << "secret-token-1"
                                << "C001" << qint64(3600);
        // A missing lifetime is written as 0, so the key is present in the file even then.
        QTest::newRow("no lifetime") << onlineAuth(std::nullopt) << "secret-token-1"
                                     << "C001" << qint64(0);
        // The token is present but empty, so it is stored as empty text; only a token that is
        // absent becomes the text null, as in the last row.
        QTest::newRow("offline: empty token") << hv::Auth{.accessToken = QString(),
                                                          .companyId = u"C001"_s,
                                                          .userId = u"pilot1"_s,
                                                          .role = u"heli_emergency"_s}
                                              << ""
                                              << "C001" << qint64(0);
        // Absent texts are stored as the text null.
        QTest::newRow("absent fields") << hv::Auth{} << "null"
                                       << "null" << qint64(0);
    }

    void loginStoresTheSession()
    {
        QFETCH(hv::Auth, auth);
        QFETCH(QString, token);
        QFETCH(QString, companyId);
        QFETCH(qint64, expiresIn);
        open();
        awaitTask(SharedPreference::login(auth));
        QCOMPARE(TokenStorage::cachedToken(), token);
        QCOMPARE(secure().values().value(key(Key::kSecureAccessToken)), token);
        QCOMPARE(SharedPreference::getCompanyId(), companyId);
        // The fallback of -1 stands for a key that is missing or not a number, so the rows that
        // expect 0 cannot pass unless 0 was really written.
        QCOMPARE(onDisk(Key::kExpiresIn).toInteger(-1), expiresIn);
        const std::optional<hv::Auth> loaded = SharedPreference::loadAuth();
        QVERIFY(loaded);
        // Tokens come back as stored, so a login with absent fields is loaded with the text null
        // as its token and not as an absent one.
        QCOMPARE(loaded->accessToken, std::optional<QString>(token));
        // The lifetime was just found on disk, yet loading leaves it out, and the token type too.
        // Code that needs them must take them from the login itself.
        QCOMPARE(loaded->expiresIn, std::nullopt);
        QCOMPARE(loaded->tokenType, std::nullopt);
    }

    void logoutRemovesTheSessionKeysOnly()
    {
        open();
        awaitTask(SharedPreference::login(onlineAuth()));
        // The account attribute, the emergency login time and the settings below are stored next
        // to the session, so the logout has both keys to remove and keys to keep.
        SharedPreference::saveAccountAttribute(attributeWithBaseAndGroups());
        awaitTask(SharedPreference::setOfflineEmLoginTime(QDateTime(QDate(2024, 5, 1), QTime(9, 30))));
        awaitTask(SharedPreference::setBool(Key::kDidSetupLocalDb, true));
        awaitTask(SharedPreference::setString(Key::kCautionUpdatedAt, u"2024-05-01 09:00:00"_s));

        awaitTask(SharedPreference::logout());

        QCOMPARE(TokenStorage::cachedToken(), std::nullopt);
        // After a logout the token counts as not loaded, unlike after open with an empty secure
        // store.
        QVERIFY(!TokenStorage::isLoaded());
        QVERIFY(!secure().values().contains(key(Key::kSecureAccessToken)));
        for (const QStringView removed :
             {Key::kRole, Key::kExpiresIn, Key::kAccountAttributes, Key::kOfflineEmLoginTime}) {
            QVERIFY2(onDisk(removed).isUndefined(), qPrintable(removed.toString()));
        }
        // The IDs outlive the session, as do the settings checked below; a logout must not clear
        // the file as a whole.
        QCOMPARE(SharedPreference::getCompanyId(), u"C001"_s);
        QCOMPARE(SharedPreference::getUserId(), u"pilot1"_s);
        QVERIFY(SharedPreference::getBool(Key::kDidSetupLocalDb));
        QVERIFY(SharedPreference::getString(Key::kCautionUpdatedAt));
    }

    // Each row breaks one of the two stores, and the error type expected below tells which failure
    // was passed on.
    void logoutGoesOnAfterAFailureAndRethrowsIt_data()
    {
        QTest::addColumn<bool>("secureDeleteFails");
        QTest::newRow("secure delete") << true;
        QTest::newRow("preference write") << false;
    }

    // Every step runs, in memory at least; the first failure reaches the caller.
    void logoutGoesOnAfterAFailureAndRethrowsIt()
    {
        QFETCH(bool, secureDeleteFails);
        open();
        awaitTask(SharedPreference::login(onlineAuth()));
        SharedPreference::saveAccountAttribute(attributeWithBaseAndGroups());
        awaitTask(SharedPreference::setOfflineEmLoginTime(QDateTime(QDate(2024, 5, 1), QTime(9, 30))));
        if (secureDeleteFails) {
            secure().setFailing(Operation::remove);
            QVERIFY_THROWS_EXCEPTION(hv::SecureStoreError, awaitTask(SharedPreference::logout()));
            // The preferences still accept writes in this row, so the removal can be checked on
            // disk, which shows that the steps after the failed deletion ran.
            QVERIFY(onDisk(Key::kOfflineEmLoginTime).isUndefined());
        } else {
            _preferences->breakWrites();
            QVERIFY_THROWS_EXCEPTION(hv::PreferenceStoreError, awaitTask(SharedPreference::logout()));
        }
        // These checks use the getters and not the file, because with broken writes the removal
        // can be seen in memory only.
        QCOMPARE(TokenStorage::cachedToken(), std::nullopt);
        QCOMPARE(SharedPreference::getRole(), std::nullopt);
        QVERIFY(!SharedPreference::getAccountAttribute());
        QCOMPARE(SharedPreference::getOfflineEmLoginTime(), std::nullopt);
    }

    void accountAttributeRoundTripsWithBaseAndGroups()
    {
        open();
        const hv::AccountAttribute saved = attributeWithBaseAndGroups();
        SharedPreference::saveAccountAttribute(saved);
        const std::optional<hv::AccountAttribute> read = SharedPreference::getAccountAttribute();
        QVERIFY(read);
        // Encoding both sides compares the nested location and groups by content, where comparing
        // shared pointers would compare addresses.
        QCOMPARE(hv::encodeOrdered(*read), hv::encodeOrdered(saved));
        // The base location has no setter call of its own here; it is found through the account
        // attribute saved above.
        const std::shared_ptr<hv::Location> base = SharedPreference::getLocation();
        QVERIFY(base);
        QCOMPARE(base->locationId, qint64(7));
        QCOMPARE(base->latitude, 35.63);
    }

    void unreadableAccountAttributeIsAbsent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not json") << "{";
        // The text parses as JSON, but the ID is a string where a number belongs, so decoding
        // fails later than in the two rows above.
        QTest::newRow("wrong type") << R"({"accountAttributeId":"11"})";
    }

    void unreadableAccountAttributeIsAbsent()
    {
        QFETCH(QString, text);
        open();
        // The text is written straight under the key, past saveAccountAttribute, which is how
        // broken content gets there.
        awaitTask(SharedPreference::setString(Key::kAccountAttributes, text));
        QVERIFY(!SharedPreference::getAccountAttribute());
        QCOMPARE(SharedPreference::getLocation(), nullptr);
    }

    // Getters see a change before its write has reached the disk.
    void setterIsVisibleBeforeItsWriteCompletes()
    {
        open();
        // The task is kept and not awaited yet, so the two checks below fall between the change in
        // memory and the write to disk.
        auto write = SharedPreference::setString(Key::kDbVersion, u"1.0.2"_s);
        QCOMPARE(SharedPreference::getString(Key::kDbVersion), u"1.0.2"_s);
        QVERIFY(!file().contains("1.0.2"));
        awaitTask(std::move(write));
        QVERIFY(file().contains("1.0.2"));
    }

    void reopenedFileGivesTheSameTypedValuesAndNoToken()
    {
        open();
        awaitTask(SharedPreference::login(onlineAuth()));
        awaitTask(SharedPreference::setBool(Key::kCleanupOldBlock1Id, true));
        awaitTask(SharedPreference::setInt(42));
        awaitTask(SharedPreference::setString(Key::kTown2UpdatedAt, u"2024-05-01"_s));
        // The stores are opened again, so the values below have to come from what was saved and
        // not from the setters' memory.
        _preferences->restart();
        QCOMPARE(TokenStorage::cachedToken(), u"secret-token-1"_s);
        QCOMPARE(SharedPreference::getRole(), u"heli_cs"_s);
        QVERIFY(SharedPreference::getBool(Key::kCleanupOldBlock1Id));
        QCOMPARE(SharedPreference::getInt(), 42);
        QCOMPARE(SharedPreference::getString(Key::kTown2UpdatedAt), u"2024-05-01"_s);
        // The token was still available above, so it came from secure storage and not from this
        // file.
        QVERIFY(!file().contains("secret-token-1"));
    }

    // The two stored local times are written in local time and read back by one parser that never throws.
    void localTimeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime time(QDate(2024, 5, 1), QTime(9, 30, 0, 123));
        QTest::newRow("blank, milliseconds") << "2024-05-01 09:30:00.123" << time;
        // Digits beyond the milliseconds are cut off: .123456 gives 123 ms.
        QTest::newRow("blank, microseconds") << "2024-05-01 09:30:00.123456" << time;
        QTest::newRow("T, microseconds") << "2024-05-01T09:30:00.123456" << time;
        // The reference time has 123 ms, so taking them away gives exactly 09:30:00.
        QTest::newRow("no fraction") << "2024-05-01T09:30:00" << time.addMSecs(-123);
        // An invalid QDateTime stands for no result in this table, as the test turns an absent
        // value into one before comparing.
        QTest::newRow("not a time") << "not a time" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // The text has the right form but February has no 30th, so the date must be refused and
        // not moved into March.
        QTest::newRow("impossible date") << "2024-02-30 09:30:00.000" << QDateTime();
    }

    void localTimeTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = SharedPreference::parseLocalDateTime(text);
        QCOMPARE(parsed.value_or(QDateTime()), expected);
        open();
        // The same text goes under both keys, as the two getters must accept either separator and
        // agree with the parser.
        awaitTask(SharedPreference::setString(Key::kLocalDbUpdatedAt, text));
        awaitTask(SharedPreference::setString(Key::kOfflineEmLoginTime, text));
        QCOMPARE(SharedPreference::getLocalDbUpdatedAt(), parsed);
        QCOMPARE(SharedPreference::getOfflineEmLoginTime(), parsed);
    }

    void localTimeWriters()
    {
        open();
        const QDateTime time(QDate(2024, 5, 1), QTime(9, 30, 0, 123));
        // The time is passed in UTC, so the texts below match only if the writer turns it back
        // into local time. In a zone nine hours ahead of UTC, 00:30 goes in and 09:30 is stored.
        awaitTask(SharedPreference::setLocalDbUpdatedAt(time.toUTC()));
        awaitTask(SharedPreference::setOfflineEmLoginTime(time.toUTC()));
        // The two keys keep different forms: a blank between date and time for the database
        // update, a T for the emergency login.
        QCOMPARE(SharedPreference::getString(Key::kLocalDbUpdatedAt), u"2024-05-01 09:30:00.123"_s);
        QCOMPARE(SharedPreference::getString(Key::kOfflineEmLoginTime), u"2024-05-01T09:30:00.123"_s);
        QCOMPARE(SharedPreference::getLocalDbUpdatedAt(), time);
    }

private:
    void open() { _preferences->open(); }
    MemorySecureStore &secure() const { return _preferences->secure(); }
    // Reads the file anew on each call, so a test can compare it before and after a write.
    QByteArray file() const { return fileBytes(_preferences->filePath()); }

    // The value on disk under the key.
    QJsonValue onDisk(QStringView name) const
    {
        // A missing key gives an undefined value, which is not the same as a stored JSON null, so
        // isUndefined shows that a key is really gone.
        return QJsonDocument::fromJson(file()).object().value(name.toString());
    }

    std::unique_ptr<TemporaryPreferences> _preferences;
};

QTEST_GUILESS_MAIN(TestSharedPreference)
#include "tst_shared_preference.moc"
