/*
 * Checks how address records are read from CSV rows and JSON replies, how a block is assigned to a
 * partition, and how replies compare and print. The CSV tests pass rows to Block1::fromCSV, and
 * one parsed block goes on through convertToSubIsarEntity to show that the stored record carries
 * the same values. Table tests pair a _data slot with the slot of the same name, which Qt Test
 * runs once per row. The JSON tests decode literal replies with fromJson and look at absent, null
 * and fractional values. The slots share just a constant row and a row builder, so none depends on
 * another having run.
 */
#include <stdexcept>

#include <QTest>

#include "common/util/format_error.h"
#include "model/entity/block1.h"
#include "model/entity/city.h"
#include "model/entity/prefecture.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "support/debug_print_capture.h"
#include "support/json_fixture.h"

using namespace Qt::StringLiterals;
using namespace hv;
using hv::test::jsonObject;

// Qt Test keeps table values through the meta-type system, and this declares the type of the
// "expected" column of partitions_data. The macro specialises a global template, so it has to
// stand outside the namespaces.
Q_DECLARE_METATYPE(std::optional<hv::Block1Partition>)

namespace {

// The order is block code, block name, longitude, latitude, town code. Longitude comes first, so a
// reader that swapped the two would put 139.7649 into latitude and fail csvRow.
const QString kRow = u"1310100100100001,一丁目,139.7649,35.6812,13101001001"_s;

// A row whose coordinates are the given texts.
QString rowWith(const QString &longitude, const QString &latitude)
{
    // The other three fields are those of kRow, which csvRow shows to be readable, so a refused
    // row is refused for its coordinates.
    return u"1310100100100001,一丁目,"_s + longitude + u',' + latitude + u",13101001001"_s;
}

} // namespace

class AddressRecordsTest final : public QObject
{
    Q_OBJECT

private slots:
    void csvRow()
    {
        const Block1 block = Block1::fromCSV(kRow);
        QCOMPARE(block.block1Code, u"1310100100100001"_s);
        QCOMPARE(block.block1Name, u"一丁目"_s);
        QCOMPARE(block.latitude, std::optional(35.6812));
        QCOMPARE(block.longitude, std::optional(139.7649));
        QCOMPARE(block.town2Code, u"13101001001"_s);

        // The town code starts with 13, which lies in the 12 to 17 range of the second partition,
        // so a Block1Part2 is expected.
        const auto record = block.convertToSubIsarEntity();
        QVERIFY(record);
        QCOMPARE(partitionOf(*record), Block1Partition::part2);
        // std::get throws for any alternative but the one held, so the partition is compared first
        // and a wrong one is reported as a plain mismatch.
        const auto &stored = std::get<std::shared_ptr<Block1Part2>>(*record);
        QCOMPARE(stored->block1Code, block.block1Code);
        QCOMPARE(stored->block1Name, block.block1Name);
        QCOMPARE(stored->town2Code, block.town2Code);
        QCOMPARE(stored->latitude, block.latitude);
        QCOMPARE(stored->longitude, block.longitude);
    }

    void csvFieldCount()
    {
        // A row needs at least five fields. A sixth is ignored, while four fields, or an empty
        // text, end in std::out_of_range rather than in a half-filled block.
        const Block1 six = Block1::fromCSV(QString(kRow + u",extra"_s));
        QCOMPARE(six.town2Code, u"13101001001"_s);
        QCOMPARE(six.latitude, std::optional(35.6812));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 (void)Block1::fromCSV(u"1310100100100001,一丁目,139.7649,35.6812"_s));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)Block1::fromCSV(QString()));
    }

    // Texts stand as they are: blanks and a stray carriage return stay in the fields.
    void csvTextsAreNotTrimmed()
    {
        // A row cut at the line feed of a CRLF file still ends in a carriage return. It becomes
        // part of the town code, so whoever splits the file must strip it beforehand.
        const Block1 block = Block1::fromCSV(u"1310100100100001, 一丁目 ,139.7649,35.6812,13101001001\r"_s);
        QCOMPARE(block.block1Name, u" 一丁目 "_s);
        QCOMPARE(block.town2Code, u"13101001001\r"_s);
        // Empty fields are kept in place rather than collapsed.
        const Block1 empty = Block1::fromCSV(u",,139.7649,35.6812,"_s);
        // Dropping empty fields would leave this row with its two coordinates alone, too few for a
        // block. The comparison treats null and empty texts as equal, so it does not tell which of
        // the two the parser gives.
        QCOMPARE(empty.block1Code, QString());
        QCOMPARE(empty.town2Code, QString());
    }

    // The accepted rows are different spellings of 35.6812 and 139.7649, because the test compares
    // against these fixed numbers. A new accepted row has to spell the same pair.
    void csvCoordinates_data()
    {
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<bool>("accepted");
        // Blanks around a number are tolerated, although blanks around a name are kept as part of
        // the name.
        QTest::newRow("blanks around") << u" 139.7649 "_s << u"35.6812"_s << true;
        QTest::newRow("plus sign") << u"139.7649"_s << u"+35.6812"_s << true;
        QTest::newRow("exponent") << u"139.7649"_s << u"3.56812e1"_s << true;
        QTest::newRow("word") << u"139.7649"_s << u"abc"_s << false;
        QTest::newRow("empty") << QString() << u"35.6812"_s << false;
        // NaN and inf are words that many number parsers accept, so these rows make sure that no
        // non-finite coordinate gets into a block.
        QTest::newRow("NaN") << u"139.7649"_s << u"NaN"_s << false;
        QTest::newRow("inf") << u"inf"_s << u"35.6812"_s << false;
        // In C notation this text is 1 times 2 to the 5th, that is 32, and it must be refused all
        // the same.
        QTest::newRow("hex float") << u"139.7649"_s << u"0x1p5"_s << false;
    }

    void csvCoordinates()
    {
        QFETCH(QString, longitude);
        QFETCH(QString, latitude);
        QFETCH(bool, accepted);
        const QString row = rowWith(longitude, latitude);
        if (!accepted) {
            // A bad number raises FormatError, whereas a missing field raises std::out_of_range,
            // so callers can tell the two apart. The return keeps the rejected row from being
            // parsed again below, where the exception would leave the slot.
            QVERIFY_THROWS_EXCEPTION(FormatError, (void)Block1::fromCSV(row));
            return;
        }
        const Block1 block = Block1::fromCSV(row);
        QCOMPARE(block.latitude, std::optional(35.6812));
        QCOMPARE(block.longitude, std::optional(139.7649));
    }

    // The first two characters of the town code choose the partition: 01 to 11, 12 to 17, 18 to
    // 26, 27 to 33 and 34 to 47. The rows stand on both ends of each range, and 00 and 48 lie just
    // outside.
    void partitions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<Block1Partition>>("expected");
        const std::optional<Block1Partition> none;
        QTest::newRow("01") << u"01101001001"_s << std::optional(Block1Partition::part1);
        QTest::newRow("11") << u"11101001001"_s << std::optional(Block1Partition::part1);
        QTest::newRow("12") << u"12101001001"_s << std::optional(Block1Partition::part2);
        QTest::newRow("17") << u"17101001001"_s << std::optional(Block1Partition::part2);
        QTest::newRow("18") << u"18101001001"_s << std::optional(Block1Partition::part3);
        QTest::newRow("26") << u"26101001001"_s << std::optional(Block1Partition::part3);
        QTest::newRow("27") << u"27101001001"_s << std::optional(Block1Partition::part4);
        QTest::newRow("33") << u"33101001001"_s << std::optional(Block1Partition::part4);
        QTest::newRow("34") << u"34101001001"_s << std::optional(Block1Partition::part5);
        QTest::newRow("47") << u"47101001001"_s << std::optional(Block1Partition::part5);
        QTest::newRow("00") << u"00101001001"_s << none;
        QTest::newRow("48") << u"48101001001"_s << none;
        QTest::newRow("digit and letter") << u"1a101001001"_s << none;
        // A lenient number parser would read " 1" or "+1" as 1 and choose part1. Two ASCII digits
        // are required, so these give no partition.
        QTest::newRow("blank and digit") << u" 1101001001"_s << none;
        QTest::newRow("plus and digit") << u"+1101001001"_s << none;
        // Unicode counts full-width characters as digits too, so a test for digits in general
        // would wrongly let this row through as 13.
        QTest::newRow("full-width digits") << u"１３101001001"_s << none;
        QTest::newRow("one character") << u"1"_s << none;
        QTest::newRow("empty") << QString() << none;
    }

    // One rule for both uses: the partition of a deleted code, and the record a block is stored as.
    void partitions()
    {
        QFETCH(QString, code);
        QFETCH(std::optional<Block1Partition>, expected);
        QCOMPARE(block1PartitionOf(code), expected);

        // The block code is B1, without a usable prefix, so the outcome can come just from the
        // town code.
        const Block1 block{.block1Code = u"B1"_s, .town2Code = code};
        // The capture has to exist before the conversion, because it collects the debug line that
        // the conversion prints.
        test::DebugPrintCapture capture;
        const auto record = block.convertToSubIsarEntity();
        QCOMPARE(record ? std::optional(partitionOf(*record)) : std::nullopt, expected);
        if (expected) {
            QVERIFY(capture.lines().isEmpty());
        } else {
            // A code without a partition gives no record and prints one line with the town code
            // and the block code, for example "default 48101001001 - B1".
            QCOMPARE(capture.lines(), QStringList{u"default "_s + code + u" - B1"_s});
        }
    }

    // Each partition's record type carries its partition, and its schema names its collection.
    void partitionCollections()
    {
        const QStringList names{u"Block1Part1"_s, u"Block1Part2"_s, u"Block1Part3"_s, u"Block1Part4"_s,
                                u"Block1Part5"_s};
        // The cast relies on the enumerators running from 0 to 4 in the order of the names above.
        // Inserting or reordering a partition means changing the list and the bound together.
        for (int i = 0; i < 5; ++i) {
            const auto partition = static_cast<Block1Partition>(i);
            QCOMPARE(withBlock1PartSchema(partition, [](const auto &schema) { return schema.name(); }), names.at(i));
            // The visitor turns the run-time partition into a tag type whose static value can
            // serve as a template argument, which is how Block1PartOf finds the record type.
            QCOMPARE(
                visitBlock1Partition(partition, [](auto tag) { return Block1PartOf<decltype(tag)::value>::partition; }),
                partition);
        }
    }

    // The lower bounds belong to the valid area, as 20.0 with 122.0 passes, while 47.0 and 155.0
    // are already outside. In each refused row the other coordinate is valid, so one cause is
    // tested at a time.
    void validLatitudeLongitude_data()
    {
        QTest::addColumn<std::optional<double>>("latitude");
        QTest::addColumn<std::optional<double>>("longitude");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Tokyo") << std::optional(35.68) << std::optional(139.76) << true;
        QTest::newRow("lower bounds") << std::optional(20.0) << std::optional(122.0) << true;
        QTest::newRow("null latitude") << std::optional<double>() << std::optional(139.76) << false;
        QTest::newRow("null longitude") << std::optional(35.68) << std::optional<double>() << false;
        QTest::newRow("latitude 47") << std::optional(47.0) << std::optional(139.76) << false;
        QTest::newRow("longitude 155") << std::optional(35.68) << std::optional(155.0) << false;
    }

    void validLatitudeLongitude()
    {
        QFETCH(std::optional<double>, latitude);
        QFETCH(std::optional<double>, longitude);
        QFETCH(bool, expected);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces. Town1 and Town2 must follow the same rule.
        QCOMPARE((Town1{.latitude = latitude, .longitude = longitude}.isValidLatitudeLongitude()), expected);
        QCOMPARE((Town2{.latitude = latitude, .longitude = longitude}.isValidLatitudeLongitude()), expected);
    }

    void missingDeletedIdsIsNull()
    {
        const auto reply = fromJson<ApiPrefectures>(jsonObject(R"({"prefectures": [], "latestUpdatedAt": "t1"})"));
        QVERIFY(reply.prefectures.isEmpty());
        QVERIFY(!reply.deletedIds);
        QCOMPARE(reply.latestUpdatedAt, std::optional(u"t1"_s));
        // Null prints as the word null, and texts print without quotes.
        QCOMPARE(toString(reply), u"ApiPrefectures(prefectures: [], deletedIds: null, latestUpdatedAt: t1)"_s);
    }

    // The since-time is an opaque text that goes back to the server as it came.
    void changeListKeepsServerTexts()
    {
        const auto reply = fromJson<ApiCities>(jsonObject(R"({"cities": [
            {"cityCode": "13101", "prefectureCode": "13", "cityName": "千代田区", "latitude": 35}],
            "deletedIds": ["13102"], "latestUpdatedAt": "2024-04-01 09:00:00.123+09"})"));
        QCOMPARE(reply.cities.size(), 1);
        // The JSON number 35 is written without a fraction and still has to fill a double field.
        QCOMPARE(reply.cities.at(0)->latitude, std::optional(35.0));
        QVERIFY(!reply.cities.at(0)->cityNameRuby);
        QCOMPARE(reply.deletedIds->list(), QList{u"13102"_s});
        QCOMPARE(reply.latestUpdatedAt, std::optional(u"2024-04-01 09:00:00.123+09"_s));
    }

    // One bad element fails the whole reply.
    void incompleteRepliesFail()
    {
        // The second city lacks its name. The other replies lack the prefecture list, the page
        // number and a block's town code in turn.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiCities>(jsonObject(R"({"cities": [
            {"cityCode": "13101", "prefectureCode": "13", "cityName": "千代田区"},
            {"cityCode": "13102", "prefectureCode": "13"}]})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiPrefectures>(jsonObject(R"({"deletedIds": []})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiTown2>(jsonObject(R"({"town2s": []})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiBlock1Diff>(jsonObject(R"({"block1s": [
            {"block1Code": "1310100100100001", "block1Name": "一丁目"}], "page": 1})")));
    }

    void pagesAreTruncated()
    {
        // The fraction is cut off, not rounded: 3.7 gives 3, where rounding would give 4.
        const auto page = fromJson<ApiTown2>(jsonObject(R"({"town2s": [], "page": 2.0, "nextPage": 3.7})"));
        QCOMPARE(page.page, qint64{2});
        QCOMPARE(page.nextPage, std::optional<qint64>(3));
        QCOMPARE(toString(fromJson<ApiTown1>(jsonObject(R"({"town1s": [], "page": 1})"))),
                 u"ApiTown1(town1s: [], page: 1, nextPage: null)"_s);
    }

    // Absent names: the nullable Town2 name reads null, Town1's required ruby is a required key.
    void townNullability()
    {
        // This change list decodes without a page number, while incompleteRepliesFail shows that
        // ApiTown2 refuses a reply without one.
        const auto town2s = fromJson<ApiTown2Diff>(jsonObject(R"({"town2s": [
            {"town2Code": "13101001001", "town1Code": "13101001"}]})"));
        QVERIFY(!town2s.town2s.at(0)->town2Name);
        QVERIFY(!town2s.town2s.at(0)->town2NameRuby);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiTown1Diff>(jsonObject(R"({"town1s": [
            {"town1Code": "13101001", "cityCode": "13101", "town1Name": "丸の内"}]})")));
    }

    void blockChangeList()
    {
        const auto page = fromJson<ApiBlock1Diff>(jsonObject(R"({"block1s": [
            {"block1Code": "1310100100100001", "town2Code": "13101001001", "block1Name": "一丁目"}],
            "deletedIds": ["1310100100100002"], "latestUpdatedAt": "t2", "page": 1, "nextPage": 2})"));
        QCOMPARE(page.block1s.size(), 1);
        QVERIFY(!page.block1s.at(0)->latitude);
        QCOMPARE(page.nextPage, std::optional<qint64>(2));
        const QString text = toString(page);
        // The text after Block1# identifies the object and cannot be known beforehand, so just the
        // start and the end are compared.
        QVERIFY2(text.startsWith(u"ApiBlock1Diff(block1s: [Block1#"_s), qPrintable(text));
        QVERIFY2(text.endsWith(u"], deletedIds: [1310100100100002], latestUpdatedAt: t2, page: 1, nextPage: 2)"_s),
                 qPrintable(text));
    }

    // Plain records compare by identity, so only empty change lists decoded twice are equal.
    void repliesHoldingRecordsCompareByIdentity()
    {
        const QJsonObject json =
            jsonObject(R"({"prefectures": [{"prefectureCode": "13", "prefectureName": "東京都"}]})");
        // Both sides decode the same JSON, but each call creates its own prefecture record, so the
        // replies differ.
        QVERIFY(fromJson<ApiPrefectures>(json) != fromJson<ApiPrefectures>(json));
        const QJsonObject empty = jsonObject(R"({"prefectures": [], "deletedIds": null})");
        QCOMPARE(fromJson<ApiPrefectures>(empty), fromJson<ApiPrefectures>(empty));
    }
};

// The main function creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(AddressRecordsTest)
#include "tst_address_records.moc"
