/*
 * Checks how ApiError reads the reason for a refusal out of a failed request. Helpers build a JSON
 * or text body, errorWith wraps it in a TransportError, and the tests compare what ApiError finds
 * in the first entry of "errors": its code, and the texts under "additionalInfo". Malformed bodies
 * and missing replies are rows like the others, because the readers must answer "no match" or the
 * fallback text for them. The last test covers the conversions between the enums and their texts.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "model/api/api_error.h"
#include "platform/http/transport_error.h"

using namespace Qt::StringLiterals;

using hv::ApiError;
using hv::ApiErrorAdditionalInfoKey;
using hv::ApiErrorType;
using hv::TransportError;
using hv::TransportErrorKind;
using hv::TransportReply;

namespace {

// What the list reader returns when it finds no list under the key: one entry holding the fallback
// text, which differs from an empty list.
const QStringList kFallback{ApiError::kFallbackText.toString()};

// The body as the client hands it on: decoded JSON, a text, or no reply at all (an invalid variant).
TransportError errorWith(const QVariant &body)
{
    // An invalid variant stands for a request that got no answer, so the error carries no reply,
    // not a reply with an empty body.
    if (!body.isValid()) {
        return TransportError(TransportErrorKind::connectionError);
    }
    TransportReply reply;
    reply.statusCode = 409;
    // The variant's exact type decides the form of the body. A JSON string and a plain text could
    // hold the same characters, yet they reach the reader as different types, and both forms have
    // rows below.
    if (body.metaType() == QMetaType::fromType<QJsonValue>()) {
        reply.body = body.value<QJsonValue>();
    } else {
        reply.body = body.toString();
    }
    return TransportError(TransportErrorKind::badResponse, reply);
}

// Only an object at the top level survives: an array or a text that does not parse comes out as an
// empty object. Rows that need another kind of JSON value build it directly.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Puts the given object as the sole entry of the "errors" array, the shape in which the readers
// look for a refusal.
QJsonValue errors(const QJsonObject &first)
{
    return QJsonObject{{u"errors"_s, QJsonArray{first}}};
}

QJsonValue code(const QString &value)
{
    return errors({{u"code"_s, value}});
}

// The code is the same for these bodies, since the additional info is read without regard to it.
// As in json(), anything but an object in the argument becomes an empty object.
QJsonValue info(const char *infoJson)
{
    return errors({{u"code"_s, u"AccountAttributeReferenceExist"_s},
                   {u"additionalInfo"_s, QJsonDocument::fromJson(infoJson).object()}});
}

// The checks that answer true, by the kind each one tests.
QList<ApiErrorType> matchingChecks(const TransportError &error)
{
    // Runs all seven checks on the same error, so a row proves both that the right check answers
    // true and that the other six answer false. Matches come out in the order of this table, which
    // an expected list with several entries would have to follow.
    const std::pair<ApiErrorType, bool> checks[] = {
        {ApiErrorType::userAlreadyExists, ApiError::isUserAlreadyExists(error)},
        {ApiErrorType::locationGroupNameAlreadyInUse, ApiError::isLocationGroupAlreadyExists(error)},
        {ApiErrorType::locationGroupReferenceExist, ApiError::isLocationGroupReferenceExists(error)},
        {ApiErrorType::accountAttributeReferenceExist, ApiError::isAccountAttributeReferenceExist(error)},
        {ApiErrorType::locationNameAlreadyInUse, ApiError::isLocationAlreadyExists(error)},
        {ApiErrorType::insufficientNumberOfLocations, ApiError::isInsufficientNumberOfLocations(error)},
        {ApiErrorType::duplicateGpsNumber, ApiError::isDuplicatedGpsError(error)},
    };
    QList<ApiErrorType> matching;
    for (const auto &[type, matches] : checks) {
        if (matches) {
            matching.append(type);
        }
    }
    return matching;
}

} // namespace

class TestApiError final : public QObject
{
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<QList<ApiErrorType>>("matching");
        // Wraps the body so that the variant holds a QJsonValue, which is the type errorWith looks
        // for. The text and no-reply rows at the end skip this helper because they need a QString
        // or an invalid variant.
        const auto row = [](const char *name, const QJsonValue &body, QList<ApiErrorType> matching) {
            QTest::newRow(name) << QVariant::fromValue(body) << matching;
        };
        row("UserAlreadyExists", code(u"UserAlreadyExists"_s), {ApiErrorType::userAlreadyExists});
        row("LocationGroupNameAlreadyInUse", code(u"LocationGroupNameAlreadyInUse"_s),
            {ApiErrorType::locationGroupNameAlreadyInUse});
        row("LocationGroupReferenceExist", code(u"LocationGroupReferenceExist"_s),
            {ApiErrorType::locationGroupReferenceExist});
        row("AccountAttributeReferenceExist", code(u"AccountAttributeReferenceExist"_s),
            {ApiErrorType::accountAttributeReferenceExist});
        row("LocationNameAlreadyInUse", code(u"LocationNameAlreadyInUse"_s), {ApiErrorType::locationNameAlreadyInUse});
        row("InsufficientNumberOfLocations", code(u"InsufficientNumberOfLocations"_s),
            {ApiErrorType::insufficientNumberOfLocations});
        row("DuplicateGpsNumber", code(u"DuplicateGpsNumber"_s), {ApiErrorType::duplicateGpsNumber});
        // Codes are compared with their case: "userAlreadyExists" is the enumerator's spelling,
        // not the server's, and matches nothing.
        row("lower-case first letter", code(u"userAlreadyExists"_s), {});
        row("unknown code", code(u"SomethingElse"_s), {});
        row("numeric code", errors({{u"code"_s, 409}}), {});
        // The known code sits under "message" here, which shows that only the "code" key is looked
        // at.
        row("code missing", errors({{u"message"_s, u"UserAlreadyExists"_s}}), {});
        row("empty errors", json("{\"errors\": []}"), {});
        row("errors is one object", json("{\"errors\": {\"code\": \"UserAlreadyExists\"}}"), {});
        row("first entry is not an object", json("{\"errors\": [\"UserAlreadyExists\"]}"), {});
        // With two known codes in the array, the answer is the first one alone; the second must
        // not make isUserAlreadyExists true.
        row("only the first entry counts",
            json("{\"errors\": [{\"code\": \"DuplicateGpsNumber\"}, {\"code\": \"UserAlreadyExists\"}]}"),
            {ApiErrorType::duplicateGpsNumber});
        row("no errors key", json("{\"code\": \"UserAlreadyExists\"}"), {});
        // A JSON value that is itself a string gets parsed once more, so a body encoded twice is
        // still understood.
        row("JSON string holding the body", QJsonValue(u"{\"errors\":[{\"code\":\"UserAlreadyExists\"}]}"_s),
            {ApiErrorType::userAlreadyExists});
        row("JSON array", QJsonArray{code(u"UserAlreadyExists"_s)}, {});
        row("JSON null", QJsonValue(), {});

        QTest::newRow("text body holding JSON") << QVariant(u"{\"errors\":[{\"code\":\"UserAlreadyExists\"}]}"_s)
                                                << QList<ApiErrorType>{ApiErrorType::userAlreadyExists};
        QTest::newRow("text body, not JSON") << QVariant(u"<html>Conflict</html>"_s) << QList<ApiErrorType>{};
        // An empty string is still a valid variant, so errorWith builds a reply with an empty
        // text. The next row, with an invalid variant, has no reply.
        QTest::newRow("empty text body") << QVariant(u""_s) << QList<ApiErrorType>{};
        QTest::newRow("no reply") << QVariant() << QList<ApiErrorType>{};
    }

    void checks()
    {
        QFETCH(QVariant, body);
        QFETCH(QList<ApiErrorType>, matching);
        QCOMPARE(matchingChecks(errorWith(body)), matching);
    }

    // The check also takes a null in place of an error and answers false, so a caller need not
    // test for an error first.
    void noErrorIsNoUserAlreadyExists() { QVERIFY(!ApiError::isUserAlreadyExists(nullptr)); }

    // A row gives the expected result for all three list keys and for the single name. A body that
    // fills one of them must leave the others at the fallback.
    void additionalInfo_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<QStringList>("userIds");
        QTest::addColumn<QStringList>("locationGroups");
        QTest::addColumn<QStringList>("accoutAttributeNames");
        QTest::addColumn<QString>("accoutAttributeName");
        // Unlike the helper in checks_data, this one takes a ready QVariant, so that JSON, plain
        // text and no reply can share it.
        const auto row = [](const char *name, const QVariant &body, const QStringList &userIds,
                            const QStringList &locationGroups, const QStringList &names, const QString &single) {
            QTest::newRow(name) << body << userIds << locationGroups << names << single;
        };
        const QString fallback = ApiError::kFallbackText.toString();
        row("two user ids", QVariant::fromValue(info("{\"userIds\": [\"u2\", \"u1\"]}")), {u"u2"_s, u"u1"_s}, kFallback,
            kFallback, fallback);
        row("location groups", QVariant::fromValue(info("{\"locationGroups\": [\"東京\"]}")), kFallback, {u"東京"_s},
            kFallback, fallback);
        // The key is "accoutAttributeNames", without the "n" of "account". The reader must keep
        // this spelling to find the list; the next row shows that the usual spelling yields the
        // fallback.
        row("attribute names, spelt as the server does",
            QVariant::fromValue(info("{\"accoutAttributeNames\": [\"A\", \"B\"]}")), kFallback, kFallback,
            {u"A"_s, u"B"_s}, fallback);
        row("attribute names, spelt correctly", QVariant::fromValue(info("{\"accountAttributeNames\": [\"A\"]}")),
            kFallback, kFallback, kFallback, fallback);
        // A list that is present but empty is returned empty. The fallback is for a list that is
        // absent or of the wrong type.
        row("empty list", QVariant::fromValue(info("{\"userIds\": []}")), {}, kFallback, kFallback, fallback);
        // Entries that are not strings are turned into their text and keep their place: 7 gives
        // "7", null gives "null", and the object gives compact JSON without spaces.
        row("entries that are not texts",
            QVariant::fromValue(info("{\"userIds\": [\"a\", 7, 1.5, -0.25, true, null, {\"x\": [1]}]}")),
            {u"a"_s, u"7"_s, u"1.5"_s, u"-0.25"_s, u"true"_s, u"null"_s, u"{\"x\":[1]}"_s}, kFallback, kFallback,
            fallback);
        // A lone string is not taken as a list of one; the reader falls back instead.
        row("a text where a list belongs", QVariant::fromValue(info("{\"userIds\": \"u1\"}")), kFallback, kFallback,
            kFallback, fallback);
        row("single attribute name", QVariant::fromValue(info("{\"accoutAttributeName\": \"属性A\"}")), kFallback,
            kFallback, kFallback, u"属性A"_s);
        row("single name, spelt correctly", QVariant::fromValue(info("{\"accountAttributeName\": \"属性A\"}")),
            kFallback, kFallback, kFallback, fallback);
        // The single name must be a string. The number 5 gives the fallback, whereas a number
        // inside a list would be converted to text.
        row("single name is a number", QVariant::fromValue(info("{\"accoutAttributeName\": 5}")), kFallback, kFallback,
            kFallback, fallback);
        // This entry has an array where an object belongs, so no key can be looked up in it and
        // all four results are the fallback.
        row("additionalInfo is a list", QVariant::fromValue(errors({{u"additionalInfo"_s, QJsonArray{u"u1"_s}}})),
            kFallback, kFallback, kFallback, fallback);
        row("empty errors", QVariant::fromValue(json("{\"errors\": []}")), kFallback, kFallback, kFallback, fallback);
        row("text body, not JSON", QVariant(u"Bad Gateway"_s), kFallback, kFallback, kFallback, fallback);
        row("no reply", QVariant(), kFallback, kFallback, kFallback, fallback);
    }

    void additionalInfo()
    {
        QFETCH(QVariant, body);
        QFETCH(QStringList, userIds);
        QFETCH(QStringList, locationGroups);
        QFETCH(QStringList, accoutAttributeNames);
        QFETCH(QString, accoutAttributeName);
        // One error serves all four reads, so a row shows how the keys behave side by side on the
        // same body.
        const TransportError error = errorWith(body);
        QCOMPARE(ApiError::getErrorAdditionalInfoList(error, ApiErrorAdditionalInfoKey::userIds), userIds);
        QCOMPARE(ApiError::getErrorAdditionalInfoList(error, ApiErrorAdditionalInfoKey::locationGroups),
                 locationGroups);
        QCOMPARE(ApiError::getErrorAdditionalInfoList(error, ApiErrorAdditionalInfoKey::accoutAttributeNames),
                 accoutAttributeNames);
        QCOMPARE(ApiError::getErrorAdditionalInfo(error), accoutAttributeName);
    }

    void textForms()
    {
        QCOMPARE(hv::text_form::toString(ApiErrorType::locationGroupReferenceExist),
                 u"ApiErrorType.locationGroupReferenceExist"_s);
        QCOMPARE(hv::text_form::toString(ApiErrorType::otherError), u"ApiErrorType.otherError"_s);
        QCOMPARE(hv::text_form::toString(ApiErrorAdditionalInfoKey::accoutAttributeNames),
                 u"ApiErrorAdditionalInfoKey.accoutAttributeNames"_s);
        // Going from text to enum uses the server's spelling with a capital first letter, while
        // toString gives the enumerator's name after the type's name. The two are not inverses of
        // each other.
        QCOMPARE(hv::apiErrorTypeFrom(u"InsufficientNumberOfLocations"), ApiErrorType::insufficientNumberOfLocations);
        // Text that is no known code, the empty one included, maps to otherError, so the
        // conversion has no separate failure result.
        QCOMPARE(hv::apiErrorTypeFrom(u""), ApiErrorType::otherError);
        QCOMPARE(hv::apiErrorTypeFrom(u"otherError"), ApiErrorType::otherError);
    }
};

QTEST_GUILESS_MAIN(TestApiError)
#include "tst_api_error.moc"
