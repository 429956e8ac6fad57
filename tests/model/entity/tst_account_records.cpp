/*
 * Checks the account records: how role codes map to roles, how JSON replies become records, how
 * records become request bodies and what their text forms show. Replies run from a JSON literal
 * through jsonObject and fromJson into a record. Bodies run from a record through toJsonFields,
 * which keeps the key order, and encodeOrdered into bytes that are compared whole. The tests share
 * only constant texts and a small helper, so they can run in any order.
 */
#include <QTest>

#include "common/constant/user_role.h"
#include "model/entity/account_attribute.h"
#include "model/entity/account_link.h"
#include "model/entity/add_account_attribute_entity.h"
#include "model/entity/add_account_entity.h"
#include "model/entity/auth.h"
#include "model/entity/emergency_user.h"
#include "model/entity/login_entity.h"
#include "model/entity/user.h"
#include "support/json_fixture.h"

using namespace Qt::StringLiterals;
using namespace hv;
using hv::test::jsonObject;

// Lets QTest carry the role in a data column. It has to stand outside the namespaces and before
// the first column that uses the type.
Q_DECLARE_METATYPE(hv::UserRole)

namespace {

// Distinctive texts that must never show in a text form.
const QString kToken = u"tok-5f3a9c"_s;
// Must not be a word that a text form may show for another reason. The plain word "password", for
// instance, appears there as the grant type.
const QString kPassword = u"pw-8d21e7"_s;
const QString kClientSecret = u"cs-77b0aa"_s;

// Each call makes a new object. That matters below, because attributes compare their bases by
// pointer and not by content.
std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

} // namespace

class AccountRecordsTest final : public QObject
{
    Q_OBJECT

private slots:
    void roleFromCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<UserRole>("role");
        QTest::newRow("general") << u"heli_general"_s << UserRole::general;
        QTest::newRow("cs") << u"heli_cs"_s << UserRole::cs;
        QTest::newRow("data admin") << u"heli_data_admin"_s << UserRole::dataAdmin;
        QTest::newRow("system admin") << u"heli_system_admin"_s << UserRole::systemAdmin;
        QTest::newRow("emergency") << u"heli_emergency"_s << UserRole::emergency;
        // From here on the rows cover codes that match no role. They fall back to general without
        // an error, and the comparison is exact: neither letter case nor a leading blank is
        // forgiven.
        QTest::newRow("empty") << QString() << UserRole::general;
        QTest::newRow("other letter case") << u"HELI_CS"_s << UserRole::general;
        QTest::newRow("leading blank") << u" heli_cs"_s << UserRole::general;
    }

    void roleFromCode()
    {
        QFETCH(QString, code);
        QFETCH(UserRole, role);
        QCOMPARE(userRoleFrom(code), role);
    }

    // Screens list the roles in declaration order with these labels; requests carry the codes.
    void roleTable()
    {
        // The numeric value of a role is the index into this list, so a new role needs its label
        // at the same position. With too short a list, at() would be called out of range.
        const QStringList labels{u"一般"_s, u"CS"_s, u"データ管理者"_s, u"システム管理者"_s, u"緊急用アカウント"_s};
        for (const auto &entry : enumTable(UserRole{})) {
            const auto position = static_cast<qsizetype>(entry.value);
            QCOMPARE(label(entry.value), labels.at(position));
            // Leads from role to code and back, so a code that another role also uses, or that
            // userRoleFrom does not know, shows up for the roles other than general.
            QCOMPARE(userRoleFrom(code(entry.value)), entry.value);
        }
        QCOMPARE(enumText(UserRole::systemAdmin), u"UserRole.systemAdmin"_s);
    }

    void isSystemAdmin_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("expected");
        QTest::newRow("system admin") << u"heli_system_admin"_s << true;
        QTest::newRow("data admin") << u"heli_data_admin"_s << false;
        // A code that belongs to no role must not grant administrator rights.
        QTest::newRow("unknown code") << u"heli_root"_s << false;
    }

    void isSystemAdmin()
    {
        QFETCH(QString, role);
        QFETCH(bool, expected);
        const User user{.userId = u"u1"_s, .companyId = u"c1"_s, .role = role};
        QCOMPARE(User::isSystemAdmin(&user), expected);
        // A missing user counts as no administrator, so callers may pass a null pointer.
        QVERIFY(!User::isSystemAdmin(nullptr));
    }

    void userBaseComesFromItsAttribute()
    {
        const auto user = fromJson<User>(jsonObject(R"({"userId": "u1", "companyId": "c1", "role": "heli_cs"})"));
        QCOMPARE(user.authority(), UserRole::cs);
        // The user has no base of its own: location() reads it from the account attribute and
        // gives null when there is none. The second object below differs only by that attribute
        // and yields base 3.
        QVERIFY(!user.location());
        QVERIFY(!user.updatedAt);

        const auto withBase = fromJson<User>(jsonObject(R"({"userId": "u1", "companyId": "c1", "role": "heli_cs",
            "accountAttribute": {"accountAttributeId": 7, "accountAttributeName": "A",
                                 "location": {"locationId": 3, "locationName": "A病院"}}})"));
        QVERIFY(withBase.location());
        QCOMPARE(withBase.location()->locationId, qint64{3});

        const auto empty = User::emptyUser();
        QCOMPARE(empty->userId, QString());
        QCOMPARE(empty->role, QString());
        QVERIFY(!empty->accountAttribute);
        // This entry has no companyId, unlike the users decoded above. One incomplete user makes
        // the whole list fail instead of being skipped.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 (void)fromJson<ApiUser>(jsonObject(R"({"users": [{"userId": "u1", "role": "x"}]})")));
    }

    void authFromTokenReply()
    {
        const auto auth = fromJson<Auth>(jsonObject(R"({"access_token": "tok-5f3a9c", "expires_in": 3600.0})"));
        // The JSON above repeats the text of kToken, so the two have to be changed together.
        QCOMPARE(auth.accessToken, std::optional(kToken));
        // The reply writes the number as 3600.0, and it still has to arrive as the integer 3600.
        QCOMPARE(auth.expiresIn, std::optional<qint64>(3600));
        QVERIFY(!auth.tokenType);
        QVERIFY(!auth.companyId);
        QVERIFY(!auth.userId);
        QVERIFY(!auth.role);
        // No key is required: an empty object decodes to an Auth with nothing set.
        QCOMPARE(fromJson<Auth>(QJsonObject()), Auth{});
    }

    // The error names the key but never the value, which may be the token.
    void authTypeErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("text expires_in") << R"({"expires_in": "3600-secret"})"_ba
                                         << "3600-secret"_ba;
        // The wrong type is in role, but the text searched for is the token beside it. An error
        // that quoted the whole object would be caught here.
        QTest::newRow("number role") << R"({"access_token": "tok-5f3a9c", "role": 5})"_ba
                                     << "tok-5f3a9c"_ba;
    }

    void authTypeErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, value);
        try {
            (void)fromJson<Auth>(jsonObject(json));
            QFAIL("decoded");
        } catch (const JsonTypeError &error) {
            // Searches the raw bytes of the message, so the value is found wherever it stands in
            // the text.
            QVERIFY(!QByteArray(error.what()).contains(value));
        }
    }

    void loginEntityKeyOrder()
    {
        const LoginEntity login{.companyId = u"c1"_s,
                                .username = u"u1"_s,
                                .password = kPassword,
                                .clientId = u"client"_s,
                                .clientSecret = kClientSecret};
        // The order is read from the field list, because a QJsonObject sorts its keys and would
        // hide a change.
        QStringList keys;
        for (const JsonField &f : toJsonFields(login)) {
            keys.append(f.key);
        }
        QCOMPARE(keys, (QStringList{u"company_id"_s, u"username"_s, u"password"_s, u"grant_type"_s, u"client_id"_s,
                                    u"client_secret"_s}));
        // The entity above is given no grant type, so this value comes from the record itself.
        QCOMPARE(toJson(login).value(u"grant_type"_s).toString(), u"password"_s);
        QCOMPARE(toJson(login).value(u"client_secret"_s).toString(), kClientSecret);
    }

    void textFormsLeaveSecretsOut()
    {
        // The checks after the loop pick entries by index: 1 is the login and 2 is the added
        // account. New entries therefore belong at the end.
        const QString texts[] = {
            toString(Auth{.accessToken = kToken, .expiresIn = 3600, .companyId = u"c1"_s}),
            toString(LoginEntity{.companyId = u"c1"_s,
                                 .username = u"u1"_s,
                                 .password = kPassword,
                                 .clientId = u"client"_s,
                                 .clientSecret = kClientSecret}),
            toString(AddAccountEntity{.companyId = u"c1"_s, .userId = u"u1"_s, .password = kPassword, .role = u"r"_s}),
            toString(EditingAccountEntity{.companyId = u"c1"_s, .userId = u"u1"_s, .password = kPassword}),
        };
        for (const QString &text : texts) {
            QVERIFY(!text.contains(kToken));
            QVERIFY(!text.contains(kPassword));
            QVERIFY(!text.contains(kClientSecret));
            // Guards against a text form that passes the checks above only because it is empty.
            QVERIFY(text.contains(u"c1"_s));
        }
        // The secret is left out together with its name, while the other fields stay readable.
        QCOMPARE(texts[2], u"AddAccountEntity(companyId: c1, userId: u1, role: r)"_s);
        QCOMPARE(texts[1], u"LoginEntity(companyId: c1, username: u1, grantType: password, clientId: client)"_s);
    }

    void attributeWithoutBaseAndGroups()
    {
        const auto attribute =
            fromJson<AccountAttribute>(jsonObject(R"({"accountAttributeId": 7, "accountAttributeName": "A"})"));
        // Fields without a value are written as null and not dropped, so the body has the same
        // five keys whatever is set.
        QCOMPARE(
            encodeOrdered(toJsonFields(attribute)),
            R"({"accountAttributeId":7,"accountAttributeName":"A","location":null,"rendezvousPointDisplayGroup":null,"csManagementGroup":null})"_ba);
        // The id is required, while the base and the two groups may be missing, as the decoding
        // above shows.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 (void)fromJson<AccountAttribute>(jsonObject(R"({"accountAttributeName": "A"})")));
    }

    // Null given and nothing given are different changes.
    void attributeCopyWith()
    {
        const AccountAttribute attribute{.accountAttributeId = 7, .location = base(3, u"A病院"_s)};
        // Naming a field and passing nullptr clears it. A call without arguments keeps it, so null
        // cannot double as the sign for "unchanged".
        QVERIFY(!attribute.copyWith(&AccountAttribute::location, nullptr).location);
        QCOMPARE(attribute.copyWith().location, attribute.location);
        // Equal because the copy shares the same base object. A copy that cloned the base would
        // differ.
        QCOMPARE(attribute.copyWith(), attribute);
        QVERIFY(attribute.copyWith(&AccountAttribute::location, nullptr) != attribute.copyWith());
        const auto group = std::make_shared<LocationGroup>();
        const auto changed = attribute.copyWith(&AccountAttribute::csManagementGroup, group);
        QCOMPARE(changed.csManagementGroup, group);
        // Only the named field changes; the base is still the very same object.
        QCOMPARE(changed.location, attribute.location);
    }

    void attributeRoundTripKeepsNestedBase()
    {
        const AccountAttribute attribute{.accountAttributeId = 7,
                                         .accountAttributeName = u"A"_s,
                                         .location = base(3, u"A病院"_s),
                                         .rendezvousPointDisplayGroup = std::make_shared<LocationGroup>(
                                             LocationGroup{.locationGroupId = 9, .locationGroupName = u"G"_s})};
        // Passes through a JSON object, so the nested base and group are built anew from their own
        // fields. The unset management group travels as null and comes back as null.
        const auto back = fromJson<AccountAttribute>(toJson(attribute));
        QCOMPARE(back.accountAttributeId, qint64{7});
        QCOMPARE(back.location->locationId, qint64{3});
        QCOMPARE(back.location->locationName, u"A病院"_s);
        QCOMPARE(back.rendezvousPointDisplayGroup->locationGroupId, qint64{9});
        QVERIFY(!back.csManagementGroup);
        // The base is a new object, so the attributes differ although their fields agree.
        QVERIFY(back != attribute);
    }

    void linkWithoutAttribute()
    {
        const auto link = fromJson<AccountLink>(jsonObject(R"({"userId": "u1"})"));
        QVERIFY(!link.accountAttributeName);
        QVERIFY(!link.accountAttributeId);
        // The list is reached through accountDetails, and its id 7.9 is cut to 7, not rounded to
        // 8.
        const auto links = fromJson<ApiAccountLink>(jsonObject(R"({"accountDetails": [{"userId": "u1",
            "accountAttributeName": "A", "accountAttributeId": 7.9}]})"));
        QCOMPARE(links.accountDetails->at(0).accountAttributeId, std::optional<qint64>(7));
        // A reply without the list gives no list at all, which differs from an empty one.
        QVERIFY(!fromJson<ApiAccountAttribute>(QJsonObject()).accountAttributes);
    }

    void bodiesKeepTheirKeyOrder_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // A link without an attribute still sends the key with null, so the receiver sees the
        // missing attribute stated outright.
        QTest::newRow("link without attribute") << encodeOrdered(toJsonFields(AddAccountLinkEntity{.userId = u"u1"_s}))
                                                << R"({"userId":"u1","accountAttributeId":null})"_ba;
        // The password must be in the body, although the text form of the same record leaves it
        // out.
        QTest::newRow("add account") << encodeOrdered(toJsonFields(AddAccountEntity{
                                            .companyId = u"c"_s, .userId = u"u"_s, .password = u"p"_s, .role = u"r"_s}))
                                     << R"({"companyId":"c","userId":"u","password":"p","role":"r"})"_ba;
        // The three ids have different values, so two swapped fields would change the bytes and
        // fail the comparison.
        QTest::newRow("add attribute")
            << encodeOrdered(toJsonFields(AddAccountAttributeEntity{.accountAttributeName = u"A"_s,
                                                                    .locationId = 1,
                                                                    .rendezvousPointDisplayGroupId = 2,
                                                                    .csManagementGroupId = 3}))
            << R"({"accountAttributeName":"A","locationId":1,"rendezvousPointDisplayGroupId":2,"csManagementGroupId":3})"_ba;
        // The same fields as for adding, with the id of the attribute in front: 7 is the record to
        // change, 1 to 3 are its new references.
        QTest::newRow("edit attribute")
            << encodeOrdered(toJsonFields(EditingAccountAttributeEntity{.accountAttributeId = 7,
                                                                        .accountAttributeName = u"A"_s,
                                                                        .locationId = 1,
                                                                        .rendezvousPointDisplayGroupId = 2,
                                                                        .csManagementGroupId = 3}))
            << R"({"accountAttributeId":7,"accountAttributeName":"A","locationId":1,"rendezvousPointDisplayGroupId":2,"csManagementGroupId":3})"_ba;
    }

    void bodiesKeepTheirKeyOrder()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        // Compares bytes and not parsed objects, since parsing would lose the key order and the
        // exact spelling of the numbers.
        QCOMPARE(actual, expected);
    }

    // An offline login is always the emergency role, with an empty token.
    void emergencyUserToAuth()
    {
        // The stored role is heli_general on purpose: toAuth has to replace it with
        // heli_emergency, while the user and company ids are carried over.
        const EmergencyUser user{
            .userId = u"u1"_s, .companyId = u"c1"_s, .role = u"heli_general"_s, .salt = u"s"_s, .passwordHash = u"h"_s};
        const Auth auth = user.toAuth();
        // The token is set but empty, which is not the same as unset. The expiry and the token
        // type, by contrast, stay unset.
        QCOMPARE(auth.accessToken, std::optional(QString()));
        QCOMPARE(auth.role, std::optional(u"heli_emergency"_s));
        QCOMPARE(auth.companyId, std::optional(u"c1"_s));
        QCOMPARE(auth.userId, std::optional(u"u1"_s));
        QVERIFY(!auth.expiresIn);
        QVERIFY(!auth.tokenType);
    }

    void emergencyUserReplies()
    {
        // An explicit null and a missing key both mean that no list was delivered.
        QVERIFY(!fromJson<ApiEmergencyUsers>(jsonObject(R"({"users": null})")).users);
        QVERIFY(!fromJson<ApiEmergencyUsers>(QJsonObject()).users);
        const auto reply = fromJson<ApiEmergencyUsers>(jsonObject(R"({"users": [{"userId": "u1", "companyId": "c1",
            "role": "heli_general", "salt": "s", "passwordHash": "h", "updatedAt": "t"}]})"));
        QCOMPARE(reply.users->at(0)->passwordHash, u"h"_s);
        // This entry lacks only the salt, compared with the one above, and that alone makes the
        // whole reply fail.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiEmergencyUsers>(jsonObject(R"({"users": [
            {"userId": "u1", "companyId": "c1", "role": "heli_general", "passwordHash": "h", "updatedAt": "t"}]})")));
    }
};

// The records need no window, so the tests run with a core application and no display.
QTEST_GUILESS_MAIN(AccountRecordsTest)
#include "tst_account_records.moc"
