/*
 * Decodes records from JSON, writes them back and compares the result, which fixes which keys are
 * required, which types are accepted and how missing values are written. Two tables map a short
 * kind name to a template instance, so that one table-driven test can cover many record types.
 * Further tests build records in code and check round trips, equality and hashing, copyWith, and
 * the helpers for bases and groups. Equality needs care: lists of shared pointers compare by
 * identity, while memos, memo bases and destinations compare by value.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/caution.h"
#include "model/entity/editing_caution_entity.h"
#include "model/entity/editing_location_entity.h"
#include "model/entity/editing_location_group_entity.h"
#include "model/entity/editing_rendezvous_point_entity.h"
#include "model/entity/location_group.h"
#include "model/entity/rendezvous_point_search.h"
#include "support/json_fixture.h"

using namespace Qt::StringLiterals;
using namespace hv;
using hv::test::jsonObject;

namespace {

using Decoder = QByteArray (*)(const QJsonObject &);
using TwiceEqual = bool (*)(const QJsonObject &);

// Hides the record type behind one signature, so that instances for different records fit in the
// same table. An exception from the decoding passes through to the caller, which the "fail" rows
// depend on.
template <class R>
QByteArray reencoded(const QJsonObject &json)
{
    return encodeOrdered(fromJson<R>(json));
}

// The table is built on the first call and kept. A new kind needs an entry here before a row can
// use it; for an unknown name, QHash::value gives a null pointer, which the decoding test checks.
const QHash<QString, Decoder> &decoders()
{
    static const QHash<QString, Decoder> table{
        {u"point"_s, &reencoded<RendezvousPoint>},
        {u"caution"_s, &reencoded<Caution>},
        {u"cautions"_s, &reencoded<ApiCautions>},
        {u"location"_s, &reencoded<Location>},
        {u"locations"_s, &reencoded<ApiLocation>},
        {u"group"_s, &reencoded<LocationGroup>},
        {u"memo"_s, &reencoded<FlightMemo>},
        {u"memoLocation"_s, &reencoded<MemoLocation>},
        {u"destination"_s, &reencoded<Destination>},
        {u"memosDiff"_s, &reencoded<ApiFlightMemosDiff>},
        {u"searchPage"_s, &reencoded<ApiSearchRendezvousPoint>},
        {u"points"_s, &reencoded<ApiRendezvousPoints>},
        {u"groupState"_s, &reencoded<EditingLocationGroupEntity>},
    };
    return table;
}

// Decoding the same JSON twice gives two records that share no decoded objects. They come out
// unequal as soon as they hold an element compared by address, and equal when their contents
// compare by value.
template <class R>
bool decodedTwiceEqual(const QJsonObject &json)
{
    const R first = fromJson<R>(json);
    const R second = fromJson<R>(json);
    // Equal records must have equal hashes under the same seed, or a QHash or QSet would lose
    // them. A breach ends the run through qFatal, because this function can return only the
    // equality result.
    if (first == second && qHash(first, 0) != qHash(second, 0)) {
        qFatal("equal records with different hashes");
    }
    return first == second;
}

// Covers the replies that hold lists. The kind names look like those in decoders(), but the tables
// are separate, and "groups" exists just here.
const QHash<QString, TwiceEqual> &twiceEqual()
{
    static const QHash<QString, TwiceEqual> table{
        {u"points"_s, &decodedTwiceEqual<ApiRendezvousPoints>},
        {u"searchPage"_s, &decodedTwiceEqual<ApiSearchRendezvousPoint>},
        {u"cautions"_s, &decodedTwiceEqual<ApiCautions>},
        {u"locations"_s, &decodedTwiceEqual<ApiLocation>},
        {u"groups"_s, &decodedTwiceEqual<ApiLocationGroup>},
        {u"memosDiff"_s, &decodedTwiceEqual<ApiFlightMemosDiff>},
    };
    return table;
}

// A JSON value written as text in a table row.
QJsonValue jsonValue(const QByteArray &text)
{
    // The brackets are needed because QJsonDocument::fromJson takes an array or object, not a bare
    // value such as 12 or null. Text that does not parse gives Undefined, so a mistyped row cannot
    // pass for null.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// NaN is not equal to itself, which makes it a probe for how the records compare their doubles.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Several rows make a broken memo by replacing part of this text. The replacement has to match it
// to the space; if it does not, the memo stays valid and the row fails because nothing is thrown.
const QByteArray kMemo =
    R"({"flightMemoId": 4, "location": {"locationId": 3}, "takeoffDate": "2024-05-01 00:00:00.000Z",
        "remarks": "", "destinations": [{"rendezvousPointName": "A", "latitude": 35, "longitude": 139.5}]})";

} // namespace

// The class has no fields, so its tests share nothing but the constants and tables above and can
// be run singly or in another order.
class OperationalRecordsTest final : public QObject
{
    Q_OBJECT

private slots:
    // The value under `key` after decoding and writing the record back; an empty key compares the whole
    // text, and "fail" expects the decoding to fail.
    void decoding_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expected");

        // Keys missing from the input come out as null, not left out. This row compares the whole
        // text, so adding, dropping or moving a field of the point record has to be matched here.
        QTest::newRow("empty point: 33 nulls in order")
            << u"point"_s << "{}"_ba << QString()
            << R"({"rendezvousPointId":null,"rendezvousPointName":null,"rendezvousPointNameRubi":null,)"
               R"("rendezvousPointType":null,"rendezvousPointStatus":null,"managementCodeMajor":null,)"
               R"("managementCodeSub":null,"locationName":null,"mapPage":null,"gpsNumber":null,"owner":null,)"
               R"("phoneNumber":null,"fireHeadquarters":null,"fireHeadquartersId":null,"prefectureCode":null,)"
               R"("prefectureName":null,"cityCode":null,"cityName":null,"address":null,"surfaceAndSpace":null,)"
               R"("remarks":null,"registeredAt":null,"naming":null,"precausions":null,"elevation":null,)"
               R"("latitude":null,"longitude":null,"latitudeDms":null,"longitudeDms":null,"adiz":null,)"
               R"("vicinityPhotoFiles":null,"referenceFiles":null,"rendezvousPointBubbleBackgroundColor":null})"_ba;
        QTest::newRow("empty caution: 9 nulls in order")
            << u"caution"_s << "{}"_ba << QString()
            << R"({"cautionId":null,"cautionName":null,"remarks":null,"latitude":null,"longitude":null,)"
               R"("latitudeDms":null,"longitudeDms":null,"cautionVicinityPhotoFiles":null,)"
               R"("cautionReferenceFiles":null})"_ba;
        // A fraction in a whole-number field is accepted and cut: 12.9 becomes 12, not 13.
        QTest::newRow("elevation 12.9") << u"point"_s << R"({"elevation": 12.9})"_ba << u"elevation"_s << "12"_ba;
        QTest::newRow("point id 4.0") << u"point"_s << R"({"rendezvousPointId": 4.0})"_ba << u"rendezvousPointId"_s
                                      << "4"_ba;
        // The colour is text, unlike the numeric codes for type, status and adiz. The next rows
        // show that there is no conversion between kinds: a number for a text field or a text for
        // a number makes the decoding throw.
        QTest::newRow("colour as text") << u"point"_s << R"({"rendezvousPointBubbleBackgroundColor": "3"})"_ba
                                        << u"rendezvousPointBubbleBackgroundColor"_s << R"("3")"_ba;
        QTest::newRow("colour as number")
            << u"point"_s << R"({"rendezvousPointBubbleBackgroundColor": 3})"_ba << QString() << "fail"_ba;
        QTest::newRow("number as GPS number") << u"point"_s << R"({"gpsNumber": 5})"_ba << QString() << "fail"_ba;
        QTest::newRow("text as elevation") << u"point"_s << R"({"elevation": "12"})"_ba << QString() << "fail"_ba;
        // One bad element fails the whole record; it is not skipped.
        QTest::newRow("file that is no object")
            << u"point"_s << R"({"referenceFiles": [1]})"_ba << QString() << "fail"_ba;
        // An empty list and a missing one stay apart: [] is written back as [], while a missing
        // key becomes null.
        QTest::newRow("empty file list") << u"point"_s << R"({"referenceFiles": []})"_ba << u"referenceFiles"_s
                                         << "[]"_ba;
        QTest::newRow("missing file list") << u"point"_s << "{}"_ba << u"referenceFiles"_s << "null"_ba;
        QTest::newRow("null position") << u"point"_s << R"({"latitudeDms": null})"_ba << u"latitudeDms"_s << "null"_ba;
        // The missing url inside the nested file is written as null, just like a missing field of
        // the caution itself.
        QTest::newRow("file keys in order")
            << u"caution"_s << R"({"cautionReferenceFiles": [{"fileName": "a.pdf", "fileId": "f"}]})"_ba
            << u"cautionReferenceFiles"_s << R"([{"fileId":"f","url":null,"fileName":"a.pdf"}])"_ba;
        // A coordinate given as the whole number 35 is accepted as a double and written without a
        // decimal point, and the id 12.0 is read as the whole number 12.
        QTest::newRow("caution id 12.0, latitude 35")
            << u"caution"_s << R"({"cautionId": 12.0, "latitude": 35})"_ba << QString()
            << R"({"cautionId":12,"cautionName":null,"remarks":null,"latitude":35,"longitude":null,)"
               R"("latitudeDms":null,"longitudeDms":null,"cautionVicinityPhotoFiles":null,)"
               R"("cautionReferenceFiles":null})"_ba;
        QTest::newRow("text as caution latitude")
            << u"caution"_s << R"({"latitude": "35"})"_ba << QString() << "fail"_ba;
        // The list of changed cautions is required even when the reply has only deletions to
        // report. The other two keys may be missing, as the row with only cautions shows.
        QTest::newRow("change list without cautions")
            << u"cautions"_s << R"({"deletedIds": [1]})"_ba << QString() << "fail"_ba;
        QTest::newRow("change list with a caution that is no object")
            << u"cautions"_s << R"({"cautions": [1]})"_ba << QString() << "fail"_ba;
        QTest::newRow("caution change list with only cautions")
            << u"cautions"_s << R"({"cautions": []})"_ba << QString()
            << R"({"cautions":[],"deletedIds":null,"latestUpdatedAt":null})"_ba;
        // A base cannot do without its name, whereas the next row leaves out the speed and gets
        // null. That row also cuts the id 1.9 to 1.
        QTest::newRow("base without name") << u"location"_s << R"({"locationId": 1})"_ba << QString() << "fail"_ba;
        QTest::newRow("base without speed")
            << u"location"_s << R"({"locationId": 1.9, "locationName": "A病院"})"_ba << QString()
            << R"({"locationId":1,"locationName":"A病院","prefectureCode":null,"prefectureName":null,)"
               R"("baseHospitalName":null,"latitude":null,"longitude":null,"latitudeDms":null,"longitudeDms":null,)"
               R"("managementCodeMajor":null,"managementCodeSub":null,"flightSpeed":null})"_ba;
        // Seconds are written whole, so 52.7 goes out as 52.
        QTest::newRow("base sends whole seconds")
            << u"location"_s
            << R"({"locationId": 1, "locationName": "A", "latitudeDms": {"degree": 35, "minute": 40, "second": 52.7}})"_ba
            << u"latitudeDms"_s << R"({"degree":35,"minute":40,"second":52})"_ba;
        // Unlike the caution, point and memo change lists, the base list may leave out its main
        // list, which is then null and not empty.
        QTest::newRow("base list without keys") << u"locations"_s << "{}"_ba << QString()
                                                << R"({"locations":null,"deletedIds":null,"latestUpdatedAt":null})"_ba;
        // Bases inside a group are written in full, with null for whatever the input left out, and
        // not as bare ids.
        QTest::newRow("group without embedded copies")
            << u"group"_s
            << R"({"locationGroupId": 2, "locationGroupName": "G", "isCsManagementGroup": true,)"
               R"( "locations": [{"locationId": 1, "locationName": "A"}]})"_ba
            << u"locations"_s
            << R"([{"locationId":1,"locationName":"A","prefectureCode":null,"prefectureName":null,)"
               R"("baseHospitalName":null,"latitude":null,"longitude":null,"latitudeDms":null,"longitudeDms":null,)"
               R"("managementCodeMajor":null,"managementCodeSub":null,"flightSpeed":null}])"_ba;
        // A flag has to be a JSON boolean; the text "true" is refused.
        QTest::newRow("group flag as text")
            << u"group"_s << R"({"locationGroupId": 2, "locationGroupName": "G", "isCsManagementGroup": "true"})"_ba
            << QString() << "fail"_ba;
        // The memo's base has only an id, so its name becomes "" and its speed and coordinates 0,
        // not null. The take-off date comes back with the same space and Z it was read with.
        QTest::newRow("memo") << u"memo"_s << kMemo << QString()
                              << R"({"flightMemoId":4,"location":{"locationId":3,"locationName":"","flightSpeed":0,)"
                                 R"("latitude":0,"longitude":0},"takeoffDate":"2024-05-01 00:00:00.000Z","remarks":"",)"
                                 R"("destinations":[{"rendezvousPointName":"A","latitude":35,"longitude":139.5}]})"_ba;
        // Memo remarks may be empty but not null.
        QTest::newRow("memo with null remarks")
            << u"memo"_s << QByteArray(kMemo).replace(R"("remarks": "")", R"("remarks": null)") << QString()
            << "fail"_ba;
        // The date is checked as a date: month 13 is refused even though the text has the right
        // shape.
        QTest::newRow("memo in month 13")
            << u"memo"_s << QByteArray(kMemo).replace("2024-05-01 00:00:00.000Z", "2024-13-01") << QString()
            << "fail"_ba;
        // The replaced text includes the quotes, so the date becomes the bare number 20240501.
        QTest::newRow("memo date as number")
            << u"memo"_s << QByteArray(kMemo).replace(R"("2024-05-01 00:00:00.000Z")", "20240501") << QString()
            << "fail"_ba;
        QTest::newRow("memo base with only an id")
            << u"memoLocation"_s << R"({"locationId": 3})"_ba << QString()
            << R"({"locationId":3,"locationName":"","flightSpeed":0,"latitude":0,"longitude":0})"_ba;
        QTest::newRow("memo base name as number")
            << u"memoLocation"_s << R"({"locationName": 3})"_ba << QString() << "fail"_ba;
        // A destination without a name gets "-". The next row shows that an explicit null is
        // treated the same way, in contrast to the remarks of a memo.
        QTest::newRow("empty destination") << u"destination"_s << "{}"_ba << QString()
                                           << R"({"rendezvousPointName":"-","latitude":0,"longitude":0})"_ba;
        QTest::newRow("destination with null name")
            << u"destination"_s << R"({"rendezvousPointName": null})"_ba << u"rendezvousPointName"_s << R"("-")"_ba;
        // The three rows that drop a key also remove one comma, the one after it for the first two
        // keys and the one before it for the last. What is left is valid JSON, so the missing key
        // is what makes the decoding throw.
        const QByteArray diff = R"({"latestUpdatedAt": "t", "flightMemos": [], "deletedIds": [1, 2.0]})";
        QTest::newRow("memo change list") << u"memosDiff"_s << diff << QString()
                                          << R"({"latestUpdatedAt":"t","flightMemos":[],"deletedIds":[1,2]})"_ba;
        QTest::newRow("memo change list without latestUpdatedAt")
            << u"memosDiff"_s << QByteArray(diff).replace(R"("latestUpdatedAt": "t",)", "") << QString() << "fail"_ba;
        QTest::newRow("memo change list without flightMemos")
            << u"memosDiff"_s << QByteArray(diff).replace(R"("flightMemos": [],)", "") << QString() << "fail"_ba;
        QTest::newRow("memo change list without deletedIds")
            << u"memosDiff"_s << QByteArray(diff).replace(R"(, "deletedIds": [1, 2.0])", "") << QString() << "fail"_ba;
        // Page 3 of 2 is accepted: the decoder does not compare the page with the total.
        QTest::newRow("search page 3 of 2.0")
            << u"searchPage"_s << R"({"page": 3, "totalPages": 2.0, "rendezvousPoints": []})"_ba << QString()
            << R"({"page":3,"totalPages":2,"rendezvousPoints":[]})"_ba;
        QTest::newRow("search page without page")
            << u"searchPage"_s << R"({"totalPages": 2, "rendezvousPoints": []})"_ba << QString() << "fail"_ba;
        // Here null does not stand for an empty list; a page without hits has to send [].
        QTest::newRow("search page with null points")
            << u"searchPage"_s << R"({"page": 1, "totalPages": 2, "rendezvousPoints": null})"_ba << QString()
            << "fail"_ba;
        QTest::newRow("point change list without points")
            << u"points"_s << R"({"deletedIds": [5]})"_ba << QString() << "fail"_ba;
        QTest::newRow("point change list with deletions")
            << u"points"_s << R"({"rendezvousPoints": [], "deletedIds": [5, 6]})"_ba << QString()
            << R"({"rendezvousPoints":[],"deletedIds":[5,6],"latestUpdatedAt":null})"_ba;
        // The chosen ids are required, while the group's own id and both flags may be missing and
        // then stay null. The next row also cuts the id 1.5 to 1.
        QTest::newRow("group state without locationIds")
            << u"groupState"_s << R"({"locationGroupId": 1, "locationGroupName": "G"})"_ba << QString() << "fail"_ba;
        QTest::newRow("group state without id")
            << u"groupState"_s << R"({"locationGroupName": "G", "locationIds": [1.5]})"_ba << QString()
            << R"({"locationGroupId":null,"locationGroupName":"G","isRendezvousPointDisplayGroup":null,)"
               R"("isCsManagementGroup":null,"locationIds":[1]})"_ba;
    }

    void decoding()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QByteArray, expected);

        // A mistyped kind gives a null pointer and fails at the next line instead of crashing on
        // the call.
        const Decoder decode = decoders().value(kind);
        QVERIFY(decode);
        // The word "fail" is not valid JSON, so it cannot clash with a real expected text.
        if (expected == "fail") {
            // Whatever is derived from std::exception counts here, so a passing row does not tell
            // which check refused the input. The row's text should therefore differ from valid
            // input in one point.
            QVERIFY_THROWS_EXCEPTION(std::exception, decode(jsonObject(json)));
            return;
        }
        const QByteArray written = decode(jsonObject(json));
        if (key.isEmpty()) {
            // Compares bytes, so key order, spacing and number format all count.
            QCOMPARE(written, expected);
        } else {
            // Compares parsed values, so key order and spacing do not count. If the key were
            // missing from the written text, the value would be Undefined and not match an
            // expected null.
            QCOMPARE(jsonObject(written).value(key), jsonValue(expected));
        }
    }

    // A caution encodes to text, files and positions included, and that text decodes to the same values.
    void cautionRoundTrip()
    {
        // The seconds 0.9 and 0.0 are both expected as 0: the record may hold a fraction, but
        // encoding cuts it. Remarks and the second file's url are left unset to show null at both
        // levels.
        const Caution caution{
            .cautionId = 7,
            .cautionName = u"崖"_s,
            .latitude = 35.5,
            .longitude = 139.25,
            .latitudeDms = DegMinSec{.degree = 35, .minute = 30, .second = 0.9},
            .longitudeDms = DegMinSec{.degree = 139, .minute = 15, .second = 0.0},
            .cautionVicinityPhotoFiles = ConstList<std::shared_ptr<FileDetail>>{std::make_shared<FileDetail>(
                FileDetail{.fileId = u"p1"_s, .url = u"https://x/p1.jpg"_s, .fileName = u"p1.jpg"_s})},
            .cautionReferenceFiles = ConstList<std::shared_ptr<FileDetail>>{
                std::make_shared<FileDetail>(FileDetail{.fileId = u"d1"_s, .fileName = u"d1.pdf"_s})}};
        const QByteArray expected =
            R"({"cautionId":7,"cautionName":"崖","remarks":null,"latitude":35.5,"longitude":139.25,)"
            R"("latitudeDms":{"degree":35,"minute":30,"second":0},"longitudeDms":{"degree":139,"minute":15,"second":0},)"
            "\"cautionVicinityPhotoFiles\":[{\"fileId\":\"p1\",\"url\":\"https://x/p1.jpg\",\"fileName\":\"p1.jpg\"}],"
            R"("cautionReferenceFiles":[{"fileId":"d1","url":null,"fileName":"d1.pdf"}]})";
        QCOMPARE(encodeOrdered(caution), expected);
        // Starts from the expected text, not from the record, because the cut seconds cannot come
        // back. Decoding and encoding must leave this text unchanged.
        QCOMPARE(reencoded<Caution>(jsonObject(expected)), expected);
    }

    // Both point replies encode to text and decode back; the seconds go out whole.
    void pointRepliesRoundTrip()
    {
        // One shared point serves both replies below. Its photo list is set but empty and its
        // reference list has one file, so both forms of list go through the round trip.
        const auto point = std::make_shared<RendezvousPoint>(
            RendezvousPoint{.rendezvousPointId = 9,
                            .rendezvousPointName = u"グラウンド"_s,
                            .rendezvousPointType = 1,
                            .rendezvousPointStatus = 0,
                            .gpsNumber = u"G-1"_s,
                            .fireHeadquartersId = 12,
                            .registeredAt = QDateTime(QDate(2024, 4, 1), QTime(0, 30), Qt::UTC),
                            .precausions = u"電線"_s,
                            .elevation = 120,
                            .latitude = 35.689722,
                            .latitudeDms = DegMinSec{.degree = 35, .minute = 41, .second = 22.9},
                            .adiz = 1,
                            .vicinityPhotoFiles = ConstList<std::shared_ptr<FileDetail>>{},
                            .referenceFiles = ConstList<std::shared_ptr<FileDetail>>{std::make_shared<FileDetail>(
                                FileDetail{.fileId = u"d"_s, .url = u"https://x/d.pdf"_s, .fileName = u"d.pdf"_s})},
                            .rendezvousPointBubbleBackgroundColor = u"10"_s});

        const ApiRendezvousPoints changes{.rendezvousPoints = {point}, .deletedIds = ConstList<qint64>{3}};
        const QByteArray changesText = encodeOrdered(changes);
        // The UTC time keeps its hour and gets the suffix Z; a shift to local time would change
        // the text on machines in other zones.
        QVERIFY(changesText.contains(R"("registeredAt":"2024-04-01T00:30:00.000Z")"));
        QVERIFY(changesText.contains(R"("latitudeDms":{"degree":35,"minute":41,"second":22})"));
        QVERIFY(changesText.contains(
            "\"referenceFiles\":[{\"fileId\":\"d\",\"url\":\"https://x/d.pdf\",\"fileName\":\"d.pdf\"}]"));
        const auto decoded = fromJson<ApiRendezvousPoints>(jsonObject(changesText));
        // Compares texts, because the two replies hold different point objects and would be
        // unequal as records even with the same contents.
        QCOMPARE(encodeOrdered(decoded), changesText);
        // The original held 22.9, but the text carried 22, so the decoded point has 22.0.
        QCOMPARE(decoded.rendezvousPoints.at(0)->latitudeDms->second, std::optional(22.0));
        // QDateTime counts two values as equal when they mean the same moment, whatever their time
        // spec, so the spec is checked on its own.
        QCOMPARE(decoded.rendezvousPoints.at(0)->registeredAt->timeSpec(), Qt::UTC);

        const ApiSearchRendezvousPoint page{.page = 1, .totalPages = 4, .rendezvousPoints = {point}};
        const QByteArray pageText = encodeOrdered(page);
        // Fixes the key order of the page and shows that the points come as full objects.
        QVERIFY(pageText.startsWith(R"({"page":1,"totalPages":4,"rendezvousPoints":[{"rendezvousPointId":9,)"));
        QCOMPARE(reencoded<ApiSearchRendezvousPoint>(jsonObject(pageText)), pageText);
    }

    // Each row is decoded twice and the two results compared. Empty or null lists are equal, since
    // there is no element to tell apart; one point, caution, base or group makes them unequal,
    // because the two decodings create separate objects.
    void changeListEquality_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("equal");

        QTest::newRow("points, empty") << u"points"_s << R"({"rendezvousPoints": [], "deletedIds": [1]})"_ba << true;
        QTest::newRow("points, one") << u"points"_s << R"({"rendezvousPoints": [{}]})"_ba << false;
        QTest::newRow("search page, one")
            << u"searchPage"_s << R"({"page": 1, "totalPages": 1, "rendezvousPoints": [{}]})"_ba << false;
        QTest::newRow("cautions, empty") << u"cautions"_s << R"({"cautions": []})"_ba << true;
        QTest::newRow("cautions, one") << u"cautions"_s << R"({"cautions": [{}]})"_ba << false;
        QTest::newRow("bases, null") << u"locations"_s << R"({"latestUpdatedAt": "t"})"_ba << true;
        QTest::newRow("bases, one") << u"locations"_s << R"({"locations": [{"locationId": 1, "locationName": "A"}]})"_ba
                                    << false;
        QTest::newRow("groups, one") << u"groups"_s
                                     << R"({"locationGroups": [{"locationGroupId": 1, "locationGroupName": "G"}]})"_ba
                                     << false;
        // Memos are compared by their contents, so a list with one memo is still equal after a
        // second decoding.
        QTest::newRow("memos compare by value")
            << u"memosDiff"_s << R"({"latestUpdatedAt": "t", "flightMemos": [)" + kMemo + R"(], "deletedIds": []})"
            << true;
    }

    void changeListEquality()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(bool, equal);
        const TwiceEqual compare = twiceEqual().value(kind);
        QVERIFY(compare);
        // The hash check inside the compare function runs as well, but just for the rows where the
        // two results are equal.
        QCOMPARE(compare(jsonObject(json)), equal);
    }

    // These records compare field by field, including their doubles, so a different latitude
    // alone, 35 against the default, is enough to make two bases unequal.
    void ownEquality()
    {
        const MemoLocation base{.locationId = 3, .locationName = u"A"_s, .flightSpeed = 120, .latitude = 35.0};
        const MemoLocation same = base;
        QCOMPARE(base, same);
        QCOMPARE(qHash(base, 0), qHash(same, 0));
        QVERIFY(base != (MemoLocation{.locationId = 3, .locationName = u"A"_s, .flightSpeed = 120}));

        const MemoLocation nanBase{.latitude = kNaN};
        // Even compared with itself the record is unequal, so the operator must not return early
        // when both sides are the same object. Writing !(a == b) tests operator== directly and not
        // operator!=.
        QVERIFY(!(nanBase == nanBase));
        const Destination nanDestination{.longitude = kNaN};
        QVERIFY(!(nanDestination == nanDestination));
        // Inside a memo the NaN destination keeps the memo unequal to its copy.
        const FlightMemo memo{.destinations = {nanDestination}};
        // A list comparison that took a shortcut for shared storage could call this copy equal;
        // the elements have to be compared one by one.
        const FlightMemo copy = memo;
        QVERIFY(!(memo == copy));
    }

    // The flags for sending and for a duplicated GPS number are part of the state's value, so a
    // change in one of them alone makes a different state.
    void formStateEquality()
    {
        const EditingRendezvousPointEntity state;
        QVERIFY(state != state.copyWith(&EditingRendezvousPointEntity::isDuplicatedGpsNumber, true));
        QVERIFY(EditingCautionEntity{} != EditingCautionEntity{}.copyWith(&EditingCautionEntity::isReadyToSend, true));

        // Bases compare by identity, so equal-looking bases make different states.
        const auto first = std::make_shared<Location>(Location{.locationId = 1, .locationName = u"A"_s});
        // Copies the contents into a new object: the same id and name at another address.
        const auto second = std::make_shared<Location>(*first);
        // Two separate copies holding the same pointer are equal, which shows that the difference
        // below comes from the base's identity and nothing else.
        QCOMPARE(state.copyWith(&EditingRendezvousPointEntity::location, first),
                 state.copyWith(&EditingRendezvousPointEntity::location, first));
        QVERIFY(state.copyWith(&EditingRendezvousPointEntity::location, first) !=
                state.copyWith(&EditingRendezvousPointEntity::location, second));
    }

    // A nullable field given as null becomes null; a field not given keeps its value.
    void copyWithTellsNullFromNotGiven()
    {
        // The member pointer names the field to change, so std::nullopt can be an ordinary new
        // value for it. For each record, one check clears a field and another changes a different
        // field and sees that the first is kept.
        const ApiFlightMemo memo{.flightMemoId = 4, .remarks = u"r"_s};
        QCOMPARE(memo.copyWith(&ApiFlightMemo::flightMemoId, std::nullopt).flightMemoId, std::nullopt);
        QCOMPARE(memo.copyWith(&ApiFlightMemo::remarks, u"s"_s).flightMemoId, std::optional<qint64>(4));

        const EditingCautionEntity caution{.cautionId = 5, .cautionName = u"c"_s};
        QCOMPARE(caution.copyWith(&EditingCautionEntity::cautionId, std::nullopt).cautionId, std::nullopt);
        // Clearing the name must leave the id 5 alone; clearing one nullable field does not touch
        // its neighbours.
        QCOMPARE(caution.copyWith(&EditingCautionEntity::cautionName, std::nullopt).cautionId,
                 std::optional<qint64>(5));

        const EditingLocationEntity location{.locationId = 6, .flightSpeed = 100};
        QCOMPARE(location.copyWith(&EditingLocationEntity::flightSpeed, std::nullopt).flightSpeed, std::nullopt);
        QCOMPARE(location.copyWith(&EditingLocationEntity::flightSpeed, std::nullopt).locationId,
                 std::optional<qint64>(6));

        const EditingRendezvousPointEntity point{.registerDate = QDateTime(QDate(2024, 4, 1), QTime(9, 0))};
        QCOMPARE(point.copyWith(&EditingRendezvousPointEntity::registerDate, std::nullopt).registerDate, std::nullopt);
        // Only the presence of the date matters here: setting the GPS number must not drop it.
        QVERIFY(point.copyWith(&EditingRendezvousPointEntity::gpsNumber, u"1"_s).registerDate);
    }

    // The search is a plain, case-sensitive substring match on the base's name: "A" is found in
    // "A病院" but "a" is not. Empty text is contained in every name, so it matches too.
    void containsLocation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("contained");
        QTest::newRow("part") << u"A"_s << true;
        QTest::newRow("whole") << u"A病院"_s << true;
        QTest::newRow("other") << u"B"_s << false;
        QTest::newRow("other case") << u"a"_s << false;
        QTest::newRow("empty") << QString() << true;
    }

    void containsLocation()
    {
        QFETCH(QString, text);
        QFETCH(bool, contained);
        QCOMPARE(Location{.locationName = u"A病院"_s}.containsLocation(text), contained);
    }

    // The flags have three states, so they travel as QVariant, with an invalid one for null. With
    // both flags set the names are joined by a slash, and the multi-line form adds a line break
    // after it; with one name the two forms are the same.
    void groupTypeTexts_data()
    {
        QTest::addColumn<QVariant>("display"); // invalid: null
        QTest::addColumn<QVariant>("management");
        QTest::addColumn<QString>("oneLine");
        QTest::addColumn<QString>("multiLine");

        QTest::newRow("both") << QVariant(true) << QVariant(true) << u"RP情報利用拠点/CS管理拠点"_s
                              << u"RP情報利用拠点/\nCS管理拠点"_s;
        QTest::newRow("display only") << QVariant(true) << QVariant(false) << u"RP情報利用拠点"_s
                                      << u"RP情報利用拠点"_s;
        QTest::newRow("management only") << QVariant() << QVariant(true) << u"CS管理拠点"_s << u"CS管理拠点"_s;
        // False and null lead to the same empty text, with no slash left over.
        QTest::newRow("neither") << QVariant(false) << QVariant(false) << QString() << QString();
        QTest::newRow("both null") << QVariant() << QVariant() << QString() << QString();
    }

    void groupTypeTexts()
    {
        QFETCH(QVariant, display);
        QFETCH(QVariant, management);
        QFETCH(QString, oneLine);
        QFETCH(QString, multiLine);
        // The validity test has to come first: toBool() on an invalid QVariant gives false, which
        // would turn null into false and leave the null rows testing nothing new.
        const LocationGroup group{
            .isRendezvousPointDisplayGroup = display.isValid() ? std::optional(display.toBool()) : std::nullopt,
            .isCsManagementGroup = management.isValid() ? std::optional(management.toBool()) : std::nullopt};
        QCOMPARE(groupTypeDisplayName(group), oneLine);
        QCOMPARE(groupTypeDisplayNameForMultiLine(group), multiLine);
    }

    // Rebuilds the embedded list from the group's bases, in three steps on the same group: no
    // list, an empty list and two bases. Each call replaces what the one before it left.
    void setEmbeddedLocation()
    {
        // The group starts with an embedded entry but no bases, so the call has to clear the old
        // entry instead of keeping it.
        LocationGroup group{.embeddedLocation = ConstList<EmbeddedLocation>{EmbeddedLocation{}}};
        group.setEmbeddedLocation();
        QVERIFY(!group.embeddedLocation);

        group.locations = ConstList<std::shared_ptr<Location>>{};
        group.setEmbeddedLocation();
        // An empty list of bases gives an empty embedded list, not a missing one. The presence
        // check comes first because the optional may not be dereferenced when it is empty.
        QVERIFY(group.embeddedLocation && group.embeddedLocation->isEmpty());

        // The ids run 2, 1 so that sorting would show, and each base sets a different prefecture
        // field, so a value that slipped into the wrong entry or field would be noticed.
        group.locations = ConstList<std::shared_ptr<Location>>{
            std::make_shared<Location>(Location{.locationId = 2, .locationName = u"B"_s, .prefectureCode = u"13"_s}),
            std::make_shared<Location>(
                Location{.locationId = 1, .locationName = u"A"_s, .prefectureName = u"東京都"_s})};
        group.setEmbeddedLocation();
        QVERIFY(group.embeddedLocation);
        QCOMPARE(group.embeddedLocation->size(), 2);
        // These references point into the group's own list and are valid until it is rebuilt, so
        // no further setEmbeddedLocation() call may come before the checks below.
        const EmbeddedLocation &first = group.embeddedLocation->at(0);
        const EmbeddedLocation &second = group.embeddedLocation->at(1);
        QCOMPARE(first.locationId, std::optional<qint64>(2));
        QCOMPARE(first.locationName, std::optional(u"B"_s));
        QCOMPARE(first.prefectureCode, std::optional(u"13"_s));
        // A field that is unset in the base stays unset in the embedded copy and does not become
        // empty text.
        QCOMPARE(first.prefectureName, std::nullopt);
        QCOMPARE(second.locationId, std::optional<qint64>(1));
        QCOMPARE(second.prefectureName, std::optional(u"東京都"_s));
    }
};

QTEST_GUILESS_MAIN(OperationalRecordsTest)
#include "tst_operational_records.moc"
