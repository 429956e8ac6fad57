/*
 * Checks the record layer, in which a struct lists its fields once and gets JSON decoding and
 * encoding, equality, hashing, a text form and copying with changes from that list. Small records
 * defined here try one feature each, and a few of the program's own entities show that the same
 * rules hold for them. Many tests go from JSON bytes through object() and fromJson to a record,
 * then compare its text form, so one string column can serve many field types. Decoding errors are
 * expected as JsonTypeError, which names the record and the key but never the value.
 */
#include <memory>
#include <optional>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "common/constant/user_role.h"
#include "common/util/record.h"
#include "model/entity/deg_min_sec.h"
#include "model/entity/file_detail.h"
#include "model/entity/flight_memo.h"
#include "model/entity/rendezvous_point_search.h"
#include "support/printable.h"

using namespace Qt::StringLiterals;

namespace printed {

// What QCOMPARE prints of a value: QTest's unqualified toString, with lookup in the value's namespace.
template <class T>
QByteArray text(const T &value)
{
    using QTest::toString;
    // QTest's toString returns an array made with new[] that the caller owns; the unique_ptr frees
    // it after the bytes are copied.
    const std::unique_ptr<char[]> text(toString(value));
    return text ? QByteArray(text.get()) : QByteArray("(nothing)");
}

} // namespace printed

namespace hv {

enum class Colour { red, deepBlue };

// The unnamed parameter only selects the overload for Colour. The names in the table are the ones
// read from JSON, written to JSON and shown in the text form.
constexpr auto enumTable(Colour)
{
    return std::array{EnumEntry<Colour>{Colour::red, u"red"}, EnumEntry<Colour>{Colour::deepBlue, u"deepBlue"}};
}

// A record of one field, to try every field type with the same table.
template <typename T>
struct One final {
    // Value-initialised, so a default-made One holds 0, false, null or an empty value rather than
    // an indeterminate one.
    T value{};

    // The same name for every T, so expected texts and error names read "One" whatever the field
    // type.
    static constexpr std::string_view typeName = "One";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&One::value, "value")}; }
};

// A missing or null key leaves the initialiser "-" in place instead of failing; a value of the
// wrong type is still an error.
struct WithDefault final {
    QString name = u"-"_s;

    static constexpr std::string_view typeName = "WithDefault";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&WithDefault::name, "name", {.defaultIfNull = true})}; }
};

// Declared out of key order, with a renamed key, to show that declaration order is kept.
struct Login final {
    QString userId{};
    // Optional fields accept null or a missing key; the other fields of this record require both
    // key and value.
    std::optional<qint64> companyId{};
    QString token{};
    ConstList<double> scores{};
    bool remember = false;

    static constexpr std::string_view typeName = "Login";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        // The order of this tuple decides the order of encoded keys, of the text form and of which
        // failing field is reported. The token is read and written as "access_token", and being
        // secret removes it from the text form only, not from JSON or equality.
        return std::tuple{field(&Login::userId, "userId"), field(&Login::companyId, "companyId"),
                          field(&Login::token, "token", {.key = "access_token", .secret = true}),
                          field(&Login::scores, "scores"), field(&Login::remember, "remember")};
    }
};

// Holds the same single QString as One<QString>, so just the type sets the two apart.
struct Twin final {
    QString userId{};

    static constexpr std::string_view typeName = "Twin";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&Twin::userId, "userId")}; }
};

// Two fields read from one key.
struct Echo final {
    QString first{};
    std::optional<QString> second{};

    static constexpr std::string_view typeName = "Echo";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&Echo::first, "first", {.key = "k"}), field(&Echo::second, "second", {.key = "k"})};
    }
};

// Holds its elements by shared pointer, to show how lists of records without value equality
// compare.
struct ApiFiles final {
    ConstList<std::shared_ptr<FileDetail>> fileDetails{};
    std::optional<QDateTime> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiFiles";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiFiles::fileDetails, "fileDetails"),
                          field(&ApiFiles::latestUpdatedAt, "latestUpdatedAt")};
    }
};

struct Shape final {
    ConstList<qint64> a{};
    qint64 b = 0;
    std::optional<QString> c{};

    // Differs from the C++ name on purpose of the test: the text form must print this string, "X".
    static constexpr std::string_view typeName = "X";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&Shape::a, "a"), field(&Shape::b, "b"), field(&Shape::c, "c")};
    }
};

namespace {

// Text that does not parse gives an empty object, so a typing error in a test's JSON shows up as
// missing keys and not as a parse failure.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Decodes into a One<T> and returns its text; a JsonTypeError passes through to the caller.
template <typename T>
QString decodedText(const QByteArray &json)
{
    return hv::text_form::toString(fromJson<One<T>>(object(json)));
}

} // namespace

class RecordTest final : public QObject
{
    Q_OBJECT

private slots:
    void failedComparisonsPrintBothValues();
    void decoding_data();
    void decoding();
    void typeErrorNamesNoValue();
    void readsMembersInAnyOrder_data();
    void readsMembersInAnyOrder();
    void dateErrorsNameTheirField_data();
    void dateErrorsNameTheirField();
    void listsHaveAnElementLimit_data();
    void listsHaveAnElementLimit();
    void nullAndMissingGiveEqualRecords();
    void encodingKeepsDeclarationOrder();
    void encodingNestedAndDates();
    void equalFieldsGiveEqualHashes();
    void differentTypesAreUnequal();
    void plainRecordListsCompareByIdentity();
    void dateTimeSpecTakesPartInEquality();
    void textForm();
    void identityTextShowsNoFields();
    void copyWithTellsNullFromNotGiven();
    void listIsCopiedIn();
};

// QCOMPARE on records, shared records and enumerations prints both sides through the support header.
void RecordTest::failedComparisonsPrintBothValues()
{
    // QTest quotes the texts it prints.
    const auto file = std::make_shared<FileDetail>(FileDetail{.fileId = u"f1"_s, .fileName = u"a.pdf"_s});
    // FileDetail prints its type and a number rather than its fields, so the expected text is
    // taken from the object itself. The object and the shared pointer to it must print alike.
    const QByteArray quoted = '"' + text_form::toString(*file).toUtf8() + '"';
    QCOMPARE(printed::text(*file), quoted);
    QCOMPARE(printed::text(file), quoted);
    // A null pointer prints without quotes, which keeps it distinct from a text that reads "null".
    QCOMPARE(printed::text(std::shared_ptr<FileDetail>()), "null");
    QCOMPARE(printed::text(UserRole::cs), "\"UserRole.cs\"");
}

void RecordTest::decoding_data()
{
    // A table cannot hold a C++ type, so the row names it and decoding() picks the matching
    // template.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // the decoded record's text; empty for a JsonTypeError

    QTest::newRow("integer into double") << u"double"_s << QByteArray(R"({"value": 35})") << u"One(value: 35.0)"_s;
    QTest::newRow("fraction into double") << u"double"_s << QByteArray(R"({"value": 0.1})") << u"One(value: 0.1)"_s;
    // Fractions are dropped towards zero, so 2.9 gives 2 and -2.9 in the next row gives -2, not
    // -3.
    QTest::newRow("2.9 truncated") << u"int64"_s << QByteArray(R"({"value": 2.9})") << u"One(value: 2)"_s;
    QTest::newRow("-2.9 truncated") << u"int64"_s << QByteArray(R"({"value": -2.9})") << u"One(value: -2)"_s;
    // A double cannot hold 2^53 + 1 and would give 9007199254740992, so this row fails if integers
    // are ever read by way of double.
    QTest::newRow("2^53 + 1 exact") << u"int64"_s << QByteArray(R"({"value": 9007199254740993})")
                                    << u"One(value: 9007199254740993)"_s;
    QTest::newRow("smallest int64") << u"int64"_s << QByteArray(R"({"value": -9223372036854775808})")
                                    << u"One(value: -9223372036854775808)"_s;
    QTest::newRow("1e300 into integer") << u"int64"_s << QByteArray(R"({"value": 1e300})") << QString();
    // One more than the largest qint64. The number arrives as a double, and converting it
    // unchecked would be undefined behaviour.
    QTest::newRow("2^63 into integer") << u"int64"_s << QByteArray(R"({"value": 9223372036854775808})") << QString();
    QTest::newRow("text into integer") << u"int64"_s << QByteArray(R"({"value": "3"})") << QString();
    // This is 2^31, one above the largest int: it fits the wider type, so the narrower range needs
    // a check of its own.
    QTest::newRow("beyond int32") << u"int32"_s << QByteArray(R"({"value": 2147483648})") << QString();
    QTest::newRow("int32") << u"int32"_s << QByteArray(R"({"value": -7.5})") << u"One(value: -7)"_s;
    QTest::newRow("bool") << u"bool"_s << QByteArray(R"({"value": false})") << u"One(value: false)"_s;
    QTest::newRow("number into bool") << u"bool"_s << QByteArray(R"({"value": 1})") << QString();
    QTest::newRow("text") << u"text"_s << QByteArray(R"({"value": "東京"})") << u"One(value: 東京)"_s;
    QTest::newRow("number into text") << u"text"_s << QByteArray(R"({"value": 5})") << QString();
    QTest::newRow("required key missing") << u"text"_s << QByteArray(R"({"other": "a"})") << QString();
    QTest::newRow("required key null") << u"text"_s << QByteArray(R"({"value": null})") << QString();
    QTest::newRow("unknown key ignored") << u"text"_s << QByteArray(R"({"value": "a", "extra": [1]})")
                                         << u"One(value: a)"_s;
    QTest::newRow("nullable missing") << u"nullable"_s << QByteArray(R"({})") << u"One(value: null)"_s;
    QTest::newRow("nullable null") << u"nullable"_s << QByteArray(R"({"value": null})") << u"One(value: null)"_s;
    // Nullable covers null and absence only; a wrong type is not quietly turned into null.
    QTest::newRow("nullable wrong type") << u"nullable"_s << QByteArray(R"({"value": "1"})") << QString();
    QTest::newRow("list") << u"list"_s << QByteArray(R"({"value": [1, 2.0]})") << u"One(value: [1, 2])"_s;
    QTest::newRow("list with text element") << u"list"_s << QByteArray(R"({"value": [1, "2"]})") << QString();
    // Elements follow the rules of their own type, and a plain integer is not nullable.
    QTest::newRow("list with null element") << u"list"_s << QByteArray(R"({"value": [null]})") << QString();
    QTest::newRow("object for list") << u"list"_s << QByteArray(R"({"value": {}})") << QString();
    // The fraction is read as half a second and printed with three digits, .500; the Z marks UTC.
    QTest::newRow("UTC date-time") << u"dateTime"_s << QByteArray(R"({"value": "2024-05-01T09:30:00.5Z"})")
                                   << u"One(value: 2024-05-01 09:30:00.500Z)"_s;
    QTest::newRow("number for date-time") << u"dateTime"_s << QByteArray(R"({"value": 0})") << QString();
    QTest::newRow("impossible date-time") << u"dateTime"_s << QByteArray(R"({"value": "2024-02-30"})") << QString();
    QTest::newRow("enum name") << u"enum"_s << QByteArray(R"({"value": "deepBlue"})") << u"One(value: deepBlue)"_s;
    QTest::newRow("unknown enum name") << u"enum"_s << QByteArray(R"({"value": "green"})") << QString();
    QTest::newRow("nested") << u"nested"_s << QByteArray(R"({"value": {"value": true}})")
                            << u"One(value: One(value: true))"_s;
    // An error deep inside makes the whole decode fail; no partly filled record is returned.
    QTest::newRow("nested wrong inside") << u"nested"_s << QByteArray(R"({"value": {"value": 0}})") << QString();
    QTest::newRow("array for nested") << u"nested"_s << QByteArray(R"({"value": [true]})") << QString();
    QTest::newRow("default if missing") << u"default"_s << QByteArray(R"({})") << u"WithDefault(name: -)"_s;
    QTest::newRow("default if null") << u"default"_s << QByteArray(R"({"name": null})") << u"WithDefault(name: -)"_s;
    QTest::newRow("default not for wrong type") << u"default"_s << QByteArray(R"({"name": 1})") << QString();
}

void RecordTest::decoding()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    const auto decode = [&]() -> QString {
        if (type == u"double") {
            return decodedText<double>(json);
        } else if (type == u"int64") {
            return decodedText<qint64>(json);
        } else if (type == u"int32") {
            return decodedText<int>(json);
        } else if (type == u"bool") {
            return decodedText<bool>(json);
        } else if (type == u"text") {
            return decodedText<QString>(json);
        } else if (type == u"nullable") {
            return decodedText<std::optional<qint64>>(json);
        } else if (type == u"list") {
            return decodedText<ConstList<qint64>>(json);
        } else if (type == u"dateTime") {
            return decodedText<QDateTime>(json);
        } else if (type == u"enum") {
            return decodedText<Colour>(json);
        } else if (type == u"nested") {
            return decodedText<One<bool>>(json);
        } else if (type == u"default") {
            return hv::text_form::toString(fromJson<WithDefault>(object(json)));
        }
        // Ends the program, so the lambda needs no return here and a misspelt type in the table
        // cannot pass unnoticed.
        qFatal("unknown type in table");
    };
    // A record's text starts with its type name and is never empty, so the empty string is free to
    // mark an error.
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, decode());
    } else {
        QCOMPARE(decode(), expected);
    }
}

void RecordTest::typeErrorNamesNoValue()
{
    // A number stands where the token's text is required. The error must carry the JSON key
    // "access_token", not the field name "token", and its message must not repeat the number,
    // since error messages may end up in logs.
    try {
        (void)fromJson<Login>(object(R"({"userId": "u", "access_token": 12345678, "scores": [], "remember": true})"));
        QFAIL("no error");
    } catch (const JsonTypeError &error) {
        QVERIFY(error.typeName() == "Login");
        QVERIFY(error.key() == "access_token");
        QVERIFY(!QByteArray(error.what()).contains("12345678"));
    }
    // For a nested record the message joins type and key with a dot, and the value stays out of it
    // at this depth too.
    try {
        (void)fromJson<One<One<qint64>>>(object(R"({"value": {"value": "s3cret"}})"));
        QFAIL("no error");
    } catch (const JsonTypeError &error) {
        QVERIFY(QByteArray(error.what()).contains("One.value"));
        QVERIFY(!QByteArray(error.what()).contains("s3cret"));
    }
}

// Fields are read by walking the members once; what is read, and which field an error names (the first in
// declaration order that fails), does not depend on the members' order.
void RecordTest::readsMembersInAnyOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // the record's text; empty for an error
    QTest::addColumn<QByteArray>("errorKey");

    // QJsonObject keeps its keys sorted, so "a", "b" and "zz" fall before, between and after the
    // known keys. The walk has to step over unknown keys in all three places. The token is read
    // but does not appear in the expected text.
    QTest::newRow("unknown keys between")
        << QByteArray(R"({"a": 1, "userId": "u", "b": 2, "access_token": "t", "remember": true, "scores": [1],)"
                      R"( "companyId": 3, "zz": null})")
        << u"Login(userId: u, companyId: 3, scores: [1.0], remember: true)"_s << QByteArray();
    QTest::newRow("nullable key missing")
        << QByteArray(R"({"userId": "u", "access_token": "t", "scores": [], "remember": false})")
        << u"Login(userId: u, companyId: null, scores: [], remember: false)"_s << QByteArray();
    QTest::newRow("required key missing")
        << QByteArray(R"({"access_token": "t", "scores": [], "remember": false})") << QString() << QByteArray("userId");
    // userId comes first in declaration order and last among the sorted keys.
    QTest::newRow("two fields fail") << QByteArray(
                                            R"({"userId": 1, "access_token": "t", "scores": [], "remember": "yes"})")
                                     << QString() << QByteArray("userId");
    QTest::newRow("a later field fails")
        << QByteArray(R"({"userId": "u", "access_token": "t", "scores": ["x"], "remember": true})") << QString()
        << QByteArray("scores");
}

void RecordTest::readsMembersInAnyOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QFETCH(QByteArray, errorKey);
    // Both ways of going wrong are caught: a row that should fail but decodes compares its text
    // with an empty one, and a row that should decode but throws finds a non-empty expectation in
    // the handler.
    try {
        const Login login = fromJson<Login>(object(json));
        QCOMPARE(text_form::toString(login), expected);
    } catch (const JsonTypeError &error) {
        QVERIFY2(expected.isEmpty(), error.what());
        QCOMPARE(QByteArray::fromStdString(error.key()), errorKey);
    }
    // Reading the first field must not use up the key, because the second field needs it as well.
    const Echo echo = fromJson<Echo>(object(R"({"k": "v"})"));
    QCOMPARE(echo.first, u"v"_s);
    QCOMPARE(echo.second, u"v"_s);
}

// A date text of the wrong form fails like any other field: the record and the key, never the text.
void RecordTest::dateErrorsNameTheirField_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("typeName");
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("impossible date") << u"dateTime"_s << QByteArray("2024-02-30") << QByteArray("One")
                                     << QByteArray("value");
    QTest::newRow("not a date") << u"dateTime"_s << QByteArray("yesterday") << QByteArray("One") << QByteArray("value");
    // At offset -01:00 this is 00:30 UTC on the first day of year 10000, so the text is well
    // formed and only the converted date is out of range.
    QTest::newRow("zone moves it past 9999")
        << u"dateTime"_s << QByteArray("9999-12-31T23:30:00-01:00") << QByteArray("One") << QByteArray("value");
    // The error names the innermost record, RendezvousPoint, and not the ApiRendezvousPoints that
    // holds the list.
    QTest::newRow("registeredAt inside a change list") << u"rendezvousPoints"_s << QByteArray("2024-13-01")
                                                       << QByteArray("RendezvousPoint") << QByteArray("registeredAt");
    QTest::newRow("takeoffDate through its converter")
        << u"flightMemo"_s << QByteArray("2024-02-30") << QByteArray("FlightMemo") << QByteArray("takeoffDate");
}

void RecordTest::dateErrorsNameTheirField()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, typeName);
    QFETCH(QByteArray, key);

    // The text goes into the JSON without escaping, so the rows must not contain quotes or
    // backslashes.
    const QByteArray quoted = '"' + text + '"';
    try {
        // Each branch wraps the same date text in the smallest document that reaches the field
        // under test; the remaining values are there so that the date is what fails.
        if (type == u"dateTime") {
            (void)fromJson<One<QDateTime>>(object(R"({"value": )" + quoted + '}'));
        } else if (type == u"rendezvousPoints") {
            (void)fromJson<ApiRendezvousPoints>(object(R"({"rendezvousPoints": [{"registeredAt": )" + quoted + "}]}"));
        } else {
            (void)fromJson<FlightMemo>(
                object(R"({"flightMemoId": 1, "location": {"locationId": 1, "locationName": "a",)"
                       R"( "flightSpeed": 100, "latitude": 35, "longitude": 139},)"
                       R"( "takeoffDate": )" +
                       quoted + R"(, "remarks": "", "destinations": []})"));
        }
        QFAIL("no error");
    } catch (const JsonTypeError &error) {
        QCOMPARE(QByteArray::fromStdString(error.typeName()), typeName);
        QCOMPARE(QByteArray::fromStdString(error.key()), key);
        // The message may say which field is wrong, but must not quote what was sent.
        QVERIFY(!QByteArray(error.what()).contains(text));
    }
}

void RecordTest::listsHaveAnElementLimit_data()
{
    QTest::addColumn<qsizetype>("elements");
    QTest::addColumn<bool>("decodes");

    // The limit itself is still allowed; the first refused size is one more.
    QTest::newRow("at the limit") << kMaxListElements << true;
    QTest::newRow("one beyond") << kMaxListElements + 1 << false;
}

void RecordTest::listsHaveAnElementLimit()
{
    QFETCH(qsizetype, elements);
    QFETCH(bool, decodes);

    // The first element is already written here, so the loop starts at 1: three elements give
    // [0,0,0].
    QByteArray json = R"({"value": [0)";
    for (qsizetype i = 1; i < elements; ++i) {
        json += ",0";
    }
    json += "]}";
    // When the list is one too long, fromJson must throw before QVERIFY(decodes) is reached. If it
    // does not, the size matches but that check fails.
    try {
        QCOMPARE(fromJson<One<ConstList<qint64>>>(object(json)).value.size(), elements);
        QVERIFY(decodes);
    } catch (const JsonTypeError &error) {
        QVERIFY(!decodes);
        QVERIFY(error.typeName() == "One");
        QVERIFY(error.key() == "value");
    }
}

void RecordTest::nullAndMissingGiveEqualRecords()
{
    const auto missing =
        fromJson<Login>(object(R"({"userId": "u", "access_token": "t", "scores": [], "remember": true})"));
    const auto null = fromJson<Login>(
        object(R"({"userId": "u", "companyId": null, "access_token": "t", "scores": [], "remember": true})"));
    QCOMPARE(missing, null);
    // Equal records must hash alike for the same seed, or a QSet would keep both.
    QCOMPARE(qHash(missing, 0), qHash(null, 0));
}

void RecordTest::encodingKeepsDeclarationOrder()
{
    // The fields left out keep their initialisers, so companyId is encoded as null and remember as
    // false.
    const Login login{.userId = u"u1"_s, .token = u"t"_s, .scores = {1.5, 35}};
    // encodeOrdered works on the field list, which keeps declaration order; the QJsonObject below
    // sorts its keys and could not show it. The double 35 is written without ".0" here, unlike in
    // the text form.
    QCOMPARE(encodeOrdered(toJsonFields(login)),
             QByteArray(R"({"userId":"u1","companyId":null,"access_token":"t","scores":[1.5,35],"remember":false})"));
    const QJsonObject json = toJson(login);
    QCOMPARE(json.size(), 5);
    // An absent key would give an undefined value, for which isNull is false, so this proves that
    // null is written out as a member.
    QVERIFY(json.value("companyId"_L1).isNull());
    QCOMPARE(fromJson<Login>(json), login);
}

void RecordTest::encodingNestedAndDates()
{
    // 7 milliseconds must come out as .007; without padding it would read as 700.
    const QDateTime utc(QDate(2024, 5, 1), QTime(9, 30, 0, 7), Qt::UTC);
    const One<std::optional<One<QDateTime>>> nested{.value = One<QDateTime>{.value = utc}};
    QCOMPARE(encodeOrdered(toJsonFields(nested)), QByteArray(R"({"value":{"value":"2024-05-01T09:30:00.007Z"}})"));
    QCOMPARE((fromJson<One<std::optional<One<QDateTime>>>>(toJson(nested))), nested);
    QCOMPARE(encodeOrdered(toJsonFields(One<Colour>{.value = Colour::deepBlue})),
             QByteArray(R"({"value":"deepBlue"})"));
    // An empty shared pointer is encoded as null, just like an empty optional.
    QCOMPARE(encodeOrdered(toJsonFields(One<std::shared_ptr<FileDetail>>{})), QByteArray(R"({"value":null})"));
}

void RecordTest::equalFieldsGiveEqualHashes()
{
    // 0.0 and -0.0 are equal but differ in their bits, so a hash over raw bytes would break the
    // rule that equal records have equal hashes.
    const Login a{.userId = u"u"_s, .companyId = 3, .scores = {0.0}};
    const Login b{.userId = u"u"_s, .companyId = 3, .scores = {-0.0}};
    QCOMPARE(a, b);
    QCOMPARE(qHash(a, 7), qHash(b, 7));
    QSet<Login> set{a, b};
    QCOMPARE(set.size(), 1);

    // Each of these differs from a in one field: the list's length, the missing companyId, and the
    // token. The last shows that a secret field still counts in equality. The inner parentheses
    // keep the commas in the braces from splitting the macro's arguments.
    QVERIFY(a != (Login{.userId = u"u"_s, .companyId = 3, .scores = {0.0, 0.0}}));
    QVERIFY(a != (Login{.userId = u"u"_s, .scores = {0.0}}));
    QVERIFY(a != (Login{.userId = u"u"_s, .companyId = 3, .token = u"t"_s, .scores = {0.0}}));
}

void RecordTest::differentTypesAreUnequal()
{
    // Another type with the same fields is a different value; only its hash can show it here.
    QVERIFY(qHash(Twin{.userId = u"u"_s}, 0) != qHash(One<QString>{.value = u"u"_s}, 0));
    // Stops the build if records of two different types ever become comparable.
    static_assert(!std::equality_comparable_with<Twin, One<QString>>);
}

void RecordTest::plainRecordListsCompareByIdentity()
{
    // Each decode creates its own FileDetail object, and such lists compare by the objects they
    // point to, so equal JSON gives unequal records.
    const QJsonObject json = object(R"({"fileDetails": [{"fileId": "a"}], "latestUpdatedAt": null})");
    const auto first = fromJson<ApiFiles>(json);
    const auto second = fromJson<ApiFiles>(json);
    QVERIFY(first != second);
    QCOMPARE(first, first);
    // A copy shares the same FileDetail objects and is therefore equal, with the same hash.
    const ApiFiles copy = first;
    QCOMPARE(copy, first);
    QCOMPARE(qHash(copy, 0), qHash(first, 0));

    // Without elements there are no identities to differ, so two separately decoded empty lists
    // are equal.
    const QJsonObject empty = object(R"({"fileDetails": []})");
    QCOMPARE(fromJson<ApiFiles>(empty), fromJson<ApiFiles>(empty));
}

void RecordTest::dateTimeSpecTakesPartInEquality()
{
    const QDateTime utc(QDate(2024, 4, 30), QTime(23, 30), Qt::UTC);
    const One<QDateTime> inUtc{.value = utc};
    // The same instant with a local time spec. The spec differs even on a machine whose zone is
    // UTC, so the result does not depend on where the test runs.
    const One<QDateTime> inLocal{.value = utc.toLocalTime()};
    QCOMPARE(inLocal.value, inUtc.value); // Qt's own == sees one instant
    QVERIFY(inUtc != inLocal);
    QCOMPARE(inUtc, One<QDateTime>{.value = QDateTime(QDate(2024, 4, 30), QTime(23, 30), Qt::UTC)});
}

void RecordTest::textForm()
{
    // An unset optional prints as null and an empty list as [], so the two can be told apart.
    QCOMPARE(hv::text_form::toString(Shape{.b = 1}), u"X(a: [], b: 1, c: null)"_s);
    QCOMPARE(hv::text_form::toString(Shape{.a = {1, -2}, .c = u"東京"_s}), u"X(a: [1, -2], b: 0, c: 東京)"_s);
    // The secret field is left out with its name.
    QCOMPARE(text_form::toString(Login{.userId = u"u"_s, .token = u"tok-123"_s, .scores = {35, 0.1}}),
             u"Login(userId: u, companyId: null, scores: [35.0, 0.1], remember: false)"_s);
    // Milliseconds are padded to three digits and UTC ends in Z; the local date-time below prints
    // the same digits without the Z.
    QCOMPARE(text_form::toString(One<QDateTime>{.value = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 3, 12), Qt::UTC)}),
             u"One(value: 2024-05-01 09:05:03.012Z)"_s);
    QCOMPARE(text_form::toString(One<QDateTime>{.value = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 3, 12))}),
             u"One(value: 2024-05-01 09:05:03.012)"_s);
}

void RecordTest::identityTextShowsNoFields()
{
    const auto file = std::make_shared<FileDetail>(FileDetail{.fileId = u"secret-id"_s});
    const QString text = text_form::toString(One<ConstList<std::shared_ptr<FileDetail>>>{.value = {file, nullptr}});
    // Anchored at both ends, so the file's id has no place to appear. The number has no leading
    // zero and is never 0, and a null element prints as null.
    const QRegularExpression form(u"^One\\(value: \\[FileDetail#[1-9][0-9]*, null\\]\\)$"_s);
    QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
    // The number belongs to the object: asking twice gives the same text.
    QCOMPARE(text_form::toString(*file), text_form::toString(*file));

    // The same form applies to a record held directly and not through a shared pointer.
    const DegMinSec dms{.degree = 35, .minute = 40, .second = 52.0};
    QVERIFY(QRegularExpression(u"^DegMinSec#[1-9][0-9]*$"_s).match(text_form::toString(dms)).hasMatch());
}

void RecordTest::copyWithTellsNullFromNotGiven()
{
    const Login login{.userId = u"u"_s, .companyId = 5, .remember = true};
    // Without any changes the result is an equal copy.
    QCOMPARE(copyWith(login), login);
    // Arguments come in pairs of member pointer and new value; fields not named keep what they
    // had, here companyId 5.
    const Login kept = copyWith(login, &Login::userId, u"v"_s);
    QCOMPARE(kept.companyId, std::optional<qint64>(5));
    QCOMPARE(kept.userId, u"v"_s);
    // A nullopt passed for companyId clears it, which differs from leaving the field out as above.
    // Several pairs can be given in one call.
    const Login cleared = copyWith(login, &Login::companyId, std::nullopt, &Login::remember, false);
    QVERIFY(!cleared.companyId);
    QCOMPARE(cleared.remember, false);
    QCOMPARE(cleared.userId, u"u"_s);
}

void RecordTest::listIsCopiedIn()
{
    QList<double> scores{1.0};
    const Login login{.scores = scores};
    // Changing the source list afterwards must not reach the record, whose fields are meant to
    // stay fixed once it is made.
    scores.append(2.0);
    QCOMPARE(login.scores.size(), 1);
    // An element reached through the record cannot be assigned to, and this is checked at compile
    // time.
    static_assert(!std::is_assignable_v<decltype(login.scores[0]), double>);
}

} // namespace hv

// The qualified name is needed because the class lives in namespace hv and the macro stands
// outside it.
QTEST_GUILESS_MAIN(hv::RecordTest)
#include "tst_record.moc"
