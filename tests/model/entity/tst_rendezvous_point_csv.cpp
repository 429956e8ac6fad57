/*
 * Pins down the two CSV layouts written for a RendezvousPoint. The export layout takes chosen
 * keys, quotes its cells even when empty and puts an apostrophe before text a spreadsheet could
 * read as a formula. The input layout has 37 fixed columns, quotes a cell just where CSV needs it
 * and adds no apostrophe. Tests fill a fresh point, build its row through the string functions and
 * compare it with literal text; later ones hold number and byte output against what Qt itself
 * produces. Points are local to a test, so the tests share no state.
 */
#include <cmath>
#include <limits>
#include <random>

#include <QTest>
#include <QTimeZone>

#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/rendezvous_point_csv.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using Keys = QList<ExportCSVKey>;

// The cells arrive already quoted, so a plain join gives the text of the row. With the default
// null location there is no base to measure from, and the computed columns come out empty.
QString exportRow(const RendezvousPoint &point, const Keys &keys, const Location *location = nullptr)
{
    return csvRowStrings(point, keys, location).join(u',');
}

// Takes count cells starting at the zero-based column from. The tests address input cells by
// position, so inserting a column into that layout shifts the numbers used here and in the at()
// and mid() calls below.
QString inputCells(const RendezvousPoint &point, qsizetype from, qsizetype count)
{
    return csvRowStringsForInput(point).mid(from, count).join(u',');
}

// About 12,345 m south of 0, 0 along the meridian (110,574 m a degree there).
constexpr double pointLatitude = -12345.0 / 110574.27;

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data is not a test
// itself: it fills the table for the slot with the same name, which then runs once per row.
class RendezvousPointCsvTest final : public QObject
{
    Q_OBJECT

private slots:
    void titles();
    void emptyKeysGiveEmptyRows();
    void columnsFollowTheTableOrder();
    void quoting_data();
    void quoting();
    void formulaGuard_data();
    void formulaGuard();
    void gpsNumberAndMapPage();
    void coordinates_data();
    void coordinates();
    void computedColumns_data();
    void computedColumns();
    void codeTexts_data();
    void codeTexts();
    void inputRow();
    void numbersAsQtWritesThem();
    void bytesAsQtEncodesThem_data();
    void bytesAsQtEncodesThem();
    void fileName();
};

void RendezvousPointCsvTest::titles()
{
    const QStringList all = generateTitle(allExportCsvKeys());
    // Counts columns, not keys: managementCode gives two columns and a degree-minute-second key
    // gives three.
    QCOMPARE(all.size(), 36);
    QCOMPARE(all.first(), u"\"拠点名\""_s);
    QCOMPARE(all.last(), u"\"RP背景色\""_s);
    QCOMPARE(all.mid(1, 2), (QStringList{u"\"管理コード（大分類）\""_s, u"\"管理コード（小分類）\""_s}));

    // Input titles are bare, while the export titles above carry their quotes.
    const QStringList input = generateTitleForInput();
    QCOMPARE(input.size(), 37);
    QCOMPARE(input.first(), u"拠点名"_s);
    QCOMPARE(input.at(5), u"吹き出しの背景色"_s);
    QCOMPARE(input.at(20), u"標高"_s);
    QCOMPARE(input.last(), u"周辺写真（画像）6"_s);

    QCOMPARE(exportCsvColumn(ExportCSVKey::flightTime)->label.toString(), u"時間"_s);
    // The lookup returns a pointer, and none has no column, so callers must be ready for null.
    QCOMPARE(exportCsvColumn(ExportCSVKey::none), nullptr);
    // An empty point still fills the full width, which keeps rows aligned with the 36 and 37
    // titles.
    QCOMPARE(csvRowStrings(RendezvousPoint{}, allExportCsvKeys(), nullptr).size(), 36);
    QCOMPARE(csvRowStringsForInput(RendezvousPoint{}).size(), 37);
}

void RendezvousPointCsvTest::emptyKeysGiveEmptyRows()
{
    RendezvousPoint point;
    point.rendezvousPointName = u"RP"_s;
    QVERIFY(generateTitle({}).isEmpty());
    QVERIFY(csvRowStrings(point, {}, nullptr).isEmpty());
}

void RendezvousPointCsvTest::columnsFollowTheTableOrder()
{
    RendezvousPoint point;
    point.locationName = u"本部"_s;
    point.remarks = u"備考あり"_s;
    point.latitude = 35.5;
    // The keys are deliberately out of order. Titles and cells both come back as location name,
    // latitude, remarks, so the order of selection has no effect and the heading stays above its
    // own data.
    const Keys keys{ExportCSVKey::remarks, ExportCSVKey::latitude, ExportCSVKey::locationName};
    QCOMPARE(generateTitle(keys).join(u','), u"\"拠点名\",\"緯度（10進法）\",\"備考\""_s);
    QCOMPARE(exportRow(point, keys), u"\"本部\",\"35.50000000\",\"備考あり\""_s);
    // Unticking the longitude keeps the latitude, and the reverse.
    QCOMPARE(generateTitle({ExportCSVKey::longitude}).join(u','), u"\"経度（10進法）\""_s);
}

void RendezvousPointCsvTest::quoting_data()
{
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("input");

    QTest::newRow("plain") << u"平地"_s << u"\"平地\""_s << u"平地"_s;
    QTest::newRow("quote") << u"a\"b"_s << u"\"a\"\"b\""_s << u"\"a\"\"b\""_s;
    QTest::newRow("comma") << u"a,b"_s << u"\"a,b\""_s << u"\"a,b\""_s;
    QTest::newRow("line break") << u"a\r\nb"_s << u"\"a\r\nb\""_s << u"\"a\r\nb\""_s;
    // Unset text becomes a pair of quotes in the export but a cell of no characters in the input
    // layout.
    QTest::newRow("empty") << QString() << u"\"\""_s << QString();
}

void RendezvousPointCsvTest::quoting()
{
    QFETCH(QString, remarks);
    RendezvousPoint point;
    point.remarks = remarks;
    point.rendezvousPointName = u"名前"_s;
    // QTEST compares with the named column of the current data row, so that column needs no
    // QFETCH.
    QTEST(exportRow(point, {ExportCSVKey::remarks}), "exported");
    const QStringList input = csvRowStringsForInput(point);
    // Column 22 of the input layout holds the remarks, and column 3 the point's name.
    QTEST(input.at(22), "input");
    // Only the cell that needs it is quoted.
    QCOMPARE(input.at(3), u"名前"_s);
}

// The first character decides. A leading =, +, -, @, tab or carriage return gets an apostrophe
// inside the quotes, so =1+1 is exported as "'=1+1". A leading quote is merely doubled, and an =
// further in changes nothing. In the input column the carriage return forces quotes, but the tab
// does not.
void RendezvousPointCsvTest::formulaGuard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("input");

    QTest::newRow("equals") << u"=1+1"_s << u"\"'=1+1\""_s << u"=1+1"_s;
    QTest::newRow("plus") << u"+81"_s << u"\"'+81\""_s << u"+81"_s;
    QTest::newRow("minus") << u"-5"_s << u"\"'-5\""_s << u"-5"_s;
    QTest::newRow("at") << u"@x"_s << u"\"'@x\""_s << u"@x"_s;
    QTest::newRow("tab") << u"\tx"_s << u"\"'\tx\""_s << u"\tx"_s;
    QTest::newRow("carriage return") << u"\rx"_s << u"\"'\rx\""_s << u"\"\rx\""_s;
    QTest::newRow("quote then equals") << u"\"=x"_s << u"\"\"\"=x\""_s << u"\"\"\"=x\""_s;
    QTest::newRow("inner equals") << u"a=b"_s << u"\"a=b\""_s << u"a=b"_s;
}

void RendezvousPointCsvTest::formulaGuard()
{
    QFETCH(QString, name);
    QFETCH(QString, exported);
    RendezvousPoint point;
    point.rendezvousPointName = name;
    point.phoneNumber = name;
    point.remarks = name;
    point.managementCodeSub = name;
    const Keys keys{ExportCSVKey::managementCode, ExportCSVKey::rendezvousPointName, ExportCSVKey::phoneNumber,
                    ExportCSVKey::remarks};
    // Four keys give five cells, because managementCode writes the main code and then the sub
    // code. The main code is unset here, hence the empty first cell; the guard has to act on the
    // other four alike.
    QCOMPARE(csvRowStrings(point, keys, nullptr), (QStringList{u"\"\""_s, exported, exported, exported, exported}));
    // The input layout reads back as written.
    QTEST(csvRowStringsForInput(point).at(3), "input");
}

void RendezvousPointCsvTest::gpsNumberAndMapPage()
{
    RendezvousPoint point;
    point.mapPage = u"A1"_s;
    // The export joins number and page with a hyphen. Without a number the text starts with that
    // hyphen and falls under the formula guard, whereas the input layout keeps the two parts in
    // separate cells.
    QCOMPARE(exportRow(point, {ExportCSVKey::gpsNumberAndMapPage}), u"\"'-A1\""_s);
    QCOMPARE(inputCells(point, 1, 2), u",A1"_s);
    // The bare separator of a point without either part is no formula.
    QCOMPARE(exportRow(RendezvousPoint{}, {ExportCSVKey::gpsNumberAndMapPage}), u"\"-\""_s);
    point.gpsNumber = u"123"_s;
    QCOMPARE(exportRow(point, {ExportCSVKey::gpsNumberAndMapPage}), u"\"123-A1\""_s);
}

void RendezvousPointCsvTest::coordinates_data()
{
    QTest::addColumn<std::optional<DegMinSec>>("latitudeDms");
    QTest::addColumn<std::optional<DegMinSec>>("longitudeDms");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("input");

    // Wraps the parts in the exact type of the column, since Qt Test checks the type of a value
    // streamed into a row and does not convert it.
    const auto dms = [](std::optional<qint64> d, std::optional<qint64> m, std::optional<double> s) {
        return std::optional<DegMinSec>(DegMinSec{d, m, s});
    };
    QTest::newRow("whole second") << dms(35, 30, 12) << dms(139, 15, 12)
                                  << u"\"35\",\"30\",\"12.0\",\"139\",\"15\",\"12.0\""_s << u"35,30,12,139,15,12"_s;
    // The export keeps one decimal of the seconds, while the input layout cuts to whole seconds
    // without rounding: 59.9 becomes 59, not 60.
    QTest::newRow("half second") << dms(35, 30, 12.5) << dms(139, 15, 59.9)
                                 << u"\"35\",\"30\",\"12.5\",\"139\",\"15\",\"59.9\""_s << u"35,30,12,139,15,59"_s;
    // A missing second is written as zero, with eight decimals for latitude and none for
    // longitude.
    QTest::newRow("missing second") << dms(35, 30, std::nullopt) << dms(139, 15, std::nullopt)
                                    << u"\"35\",\"30\",\"0.00000000\",\"139\",\"15\",\"0\""_s << u"35,30,0,139,15,0"_s;
    // A missing degree leaves its cell empty, but a missing minute is written as 0. With no record
    // at all, as in the next row, the six cells stay empty.
    QTest::newRow("missing degree and minute")
        << dms(std::nullopt, std::nullopt, 1.0) << dms(std::nullopt, std::nullopt, 2.0)
        << u"\"\",\"0\",\"1.0\",\"\",\"0\",\"2.0\""_s << u",0,1,,0,2"_s;
    QTest::newRow("no record") << std::optional<DegMinSec>() << std::optional<DegMinSec>()
                               << u"\"\",\"\",\"\",\"\",\"\",\"\""_s << u",,,,,"_s;
}

void RendezvousPointCsvTest::coordinates()
{
    QFETCH(std::optional<DegMinSec>, latitudeDms);
    QFETCH(std::optional<DegMinSec>, longitudeDms);
    RendezvousPoint point;
    // The decimal fields are held apart from the degree-minute-second ones. 35° 30' 12" would be
    // about 35.50333, yet the decimal cell must show 35.50000000. Latitude gets eight decimals and
    // longitude seven.
    point.latitude = 35.5;
    point.longitude = 139.25;
    point.latitudeDms = latitudeDms;
    point.longitudeDms = longitudeDms;
    QCOMPARE(exportRow(point, {ExportCSVKey::latitude, ExportCSVKey::longitude}), u"\"35.50000000\",\"139.2500000\""_s);
    QTEST(exportRow(point, {ExportCSVKey::latitudeDMS, ExportCSVKey::longitudeDMS}), "exported");
    QTEST(inputCells(point, 13, 6), "input");
    QCOMPARE(exportRow(RendezvousPoint{}, {ExportCSVKey::latitude, ExportCSVKey::longitude}), u"\"\",\"\""_s);
}

void RendezvousPointCsvTest::computedColumns_data()
{
    QTest::addColumn<std::optional<Location>>("base");
    QTest::addColumn<QString>("cells");

    Location equator;
    equator.latitude = 0.0;
    equator.longitude = 0.0;
    equator.flightSpeed = 120;
    Location noPosition;
    noPosition.flightSpeed = 120;
    // Copied from the equator base so that the speed is the sole difference between the two rows.
    Location noSpeed = equator;
    noSpeed.flightSpeed.reset();

    // 12,345 m: 6.67 nm cut to 6.6 and raised to 6.7; 12.34 km to 12.4; 3.33 min at 120 kt to 3.4, then 3.
    QTest::newRow("base") << std::optional(equator) << u"\"180\",\"6.7\",\"12.4\",\"3\""_s;
    // Gives the same figures as the base at 0, 0, so an unset base position counts as zero instead
    // of emptying the cells.
    QTest::newRow("base without position") << std::optional(noPosition) << u"\"180\",\"6.7\",\"12.4\",\"3\""_s;
    // Without a speed the flight time is 0, while azimuth and distances are still worked out.
    // Cells go empty when there is no base at all.
    QTest::newRow("base without speed") << std::optional(noSpeed) << u"\"180\",\"6.7\",\"12.4\",\"0\""_s;
    QTest::newRow("no base") << std::optional<Location>() << u"\"\",\"\",\"\",\"\""_s;
}

void RendezvousPointCsvTest::computedColumns()
{
    QFETCH(std::optional<Location>, base);
    RendezvousPoint point;
    // About -0.11164 degrees on the base's own meridian, so the point lies due south and the
    // azimuth is 180.
    point.latitude = pointLatitude;
    point.longitude = 0.0;
    const Keys keys{ExportCSVKey::azimuth, ExportCSVKey::distanceNm, ExportCSVKey::distanceKm,
                    ExportCSVKey::flightTime};
    // The pointer refers to the local optional, which outlives the call; an empty optional is
    // passed as null.
    QTEST(exportRow(point, keys, base ? &*base : nullptr), "cells");
}

void RendezvousPointCsvTest::codeTexts_data()
{
    QTest::addColumn<std::optional<qint64>>("type");
    QTest::addColumn<std::optional<qint64>>("status");
    QTest::addColumn<std::optional<qint64>>("adiz");
    QTest::addColumn<std::optional<QString>>("colour");
    QTest::addColumn<QString>("texts");

    QTest::newRow("known") << std::optional<qint64>(1) << std::optional<qint64>(1) << std::optional<qint64>(1)
                           << std::optional(u"10"_s) << u"医療機関RP,一時停止,Y,10"_s;
    // Colour 12 falls back to 0, while 10 and 3 in the neighbouring rows are kept as they are.
    QTest::newRow("highway") << std::optional<qint64>(2) << std::optional<qint64>(0) << std::optional<qint64>(0)
                             << std::optional(u"12"_s) << u"高速道路RP,有効,N,0"_s;
    // Unknown codes are not treated alike: type 3 gives an empty text, but status 5 still reads
    // 無効.
    QTest::newRow("unknown") << std::optional<qint64>(3) << std::optional<qint64>(5) << std::optional<qint64>(0)
                             << std::optional(u"3"_s) << u",無効,N,3"_s;
    // Missing codes give empty cells, yet a missing colour gives 0.
    QTest::newRow("missing") << std::optional<qint64>() << std::optional<qint64>() << std::optional<qint64>()
                             << std::optional<QString>() << u",,,0"_s;
}

void RendezvousPointCsvTest::codeTexts()
{
    QFETCH(std::optional<qint64>, type);
    QFETCH(std::optional<qint64>, status);
    QFETCH(std::optional<qint64>, adiz);
    QFETCH(std::optional<QString>, colour);
    QFETCH(QString, texts);
    RendezvousPoint point;
    point.rendezvousPointType = type;
    point.rendezvousPointStatus = status;
    point.adiz = adiz;
    point.rendezvousPointBubbleBackgroundColor = colour;

    // split keeps empty parts, so ",,,0" still yields four entries to compare.
    const QStringList parts = texts.split(u',');
    QStringList quotedParts;
    for (const QString &part : parts) {
        quotedParts.append(u'"' + part + u'"');
    }
    QCOMPARE(csvRowStrings(point,
                           {ExportCSVKey::rendezvousPointType, ExportCSVKey::rendezvousPointStatus, ExportCSVKey::adiz,
                            ExportCSVKey::rendezvousPointBubbleBackgroundColor},
                           nullptr),
             quotedParts);
    const QStringList input = csvRowStringsForInput(point);
    // The input layout has type, status and ADIZ in columns 23 to 25 but the colour earlier, in
    // column 5, so it is moved to the end to match the expected order.
    QCOMPARE(input.mid(23, 3) + QStringList{input.at(5)}, parts);
}

void RendezvousPointCsvTest::inputRow()
{
    RendezvousPoint point;
    point.locationName = u"本部"_s;
    point.gpsNumber = u"A001"_s;
    point.mapPage = u"12"_s;
    point.rendezvousPointName = u"=名前"_s;
    point.elevation = 120;
    // Half an hour before midnight UTC shows up any conversion to local time: nine hours ahead, it
    // would already be 2024/04/01.
    point.registeredAt = QDateTime(QDate(2024, 3, 31), QTime(23, 30), QTimeZone::utc());
    // The leading = stays unguarded, and the untouched colour in column 5 is written as 0.
    // Elevation lands in column 20 and the date in column 26.
    QCOMPARE(csvRowStringsForInput(point).join(u','),
             u"本部,A001,12,=名前,,0,,,,,,,,,,,,,,,120,,,,,,2024/03/31,,,,,,,,,,"_s);
    // An unset elevation must give an empty cell, not 0, which would read as sea level.
    point.elevation.reset();
    QCOMPARE(csvRowStringsForInput(point).at(20), QString());
    // The date as held, whatever the local zone.
    QCOMPARE(exportRow(point, {ExportCSVKey::registeredAt, ExportCSVKey::elevation}), u"\"\",\"2024/03/31\""_s);
}

// The rows are written without QString::number; every coordinate must still read as Qt writes it.
void RendezvousPointCsvTest::numbersAsQtWritesThem()
{
    // The fixed seed repeats the same sequence on each run, so a failing value can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    // Hand-picked edges: both zeros, values at or just under half of the eighth decimal,
    // 89.999999995 whose rounding can carry through to 90, magnitudes far beyond a coordinate, the
    // smallest denormal, infinity and NaN.
    QList<double> values{0.0,
                         -0.0,
                         5e-9,
                         -5e-9,
                         4.9999999e-9,
                         89.999999995,
                         0.125,
                         1e15,
                         -1e20,
                         1e300,
                         std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 20000; ++i) {
        // Some with few digits, where a rounding tie is near.
        const double value = degrees(random);
        // Even turns round to nine decimals. A value such as 12.345678905 then sits next to the
        // tie between two eight-decimal results, and the tiny error of its binary form decides
        // which way it goes.
        values.append(i % 2 ? value : std::round(value * 1e9) / 1e9);
    }
    for (const double value : values) {
        RendezvousPoint point;
        point.latitude = value;
        point.longitude = value;
        const QStringList cells = csvRowStrings(point, {ExportCSVKey::latitude, ExportCSVKey::longitude}, nullptr);
        // The expected text has no apostrophe even for negative values, so numeric coordinates are
        // exempt from the guard that turns the text -5 into '-5.
        QCOMPARE(cells.at(0), u'"' + QString::number(value, 'f', 8) + u'"');
        QCOMPARE(cells.at(1), u'"' + QString::number(value, 'f', 7) + u'"');
    }
}

void RendezvousPointCsvTest::bytesAsQtEncodesThem_data()
{
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QByteArray>("exported");
    QTest::addColumn<QByteArray>("input");
    // The first half of the surrogate pair that encodes 𠮷, used here without its second half.
    const QString lone = QString(QChar(0xD842));
    QTest::newRow("kana and latin") << u"é々ｱ"_s << u"\"é々ｱ\""_s.toUtf8() << u"é々ｱ"_s.toUtf8();
    QTest::newRow("pair") << u"𠮷野家"_s << u"\"𠮷野家\""_s.toUtf8() << u"𠮷野家"_s.toUtf8();
    // An encoder that takes the next unit as the second half of a pair would swallow the quote,
    // which must still be doubled.
    QTest::newRow("lone high surrogate before a quote")
        << (u"a"_s + lone + u"\"b"_s) << (u"\"a"_s + lone + u"\"\"b\""_s).toUtf8()
        << (u"\"a"_s + lone + u"\"\"b\""_s).toUtf8();
    // In the input layout this cell is unquoted, so the stray half is the very last unit of the
    // text.
    QTest::newRow("lone low surrogate at the end")
        << (u"x"_s + QChar(0xDFB7)) << (u"\"x"_s + QChar(0xDFB7) + u'"').toUtf8() << (u"x"_s + QChar(0xDFB7)).toUtf8();
}

// Rows go to the file as bytes, with no QString::toUtf8 in between; the bytes must be Qt's.
void RendezvousPointCsvTest::bytesAsQtEncodesThem()
{
    QFETCH(QString, remarks);
    RendezvousPoint point;
    point.remarks = remarks;
    QByteArray exported;
    // Keys and base are given once to the row writer, and append then adds a point to the buffer.
    // The buffer holds just the cell afterwards, so any line ending is left to the caller.
    ExportCsvRows({ExportCSVKey::remarks}, nullptr).append(point, exported);
    QTEST(exported, "exported");
    QByteArray input;
    appendCsvRowForInput(point, input);
    // Splitting the bytes at commas works because no test row contains one, and UTF-8 does not use
    // the comma byte inside a longer character.
    QTEST(input.split(',').at(22), "input");
    // Checks the whole row as well, so the byte writer and the string writer cannot drift apart in
    // the other columns.
    QCOMPARE(input, csvRowStringsForInput(point).join(u',').toUtf8());
}

void RendezvousPointCsvTest::fileName()
{
    // The time stamp is passed in as ready text and placed unchanged between prefix and extension.
    QCOMPARE(csvFileName(u"20240331233000"), u"RP_export_20240331233000.csv"_s);
}

} // namespace hv

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(hv::RendezvousPointCsvTest)
#include "tst_rendezvous_point_csv.moc"
