/*
 * Checks the conversions between degree, minute and second parts and their texts, together with
 * the input checks for coordinates and kana. The table-driven slots come in pairs: the slot ending
 * in _data fills the rows, and Qt Test then runs its partner once per row, which fetches the
 * columns by name. The display form rounds seconds and carries upwards, while the copy form cuts
 * them and pads nothing, so the same value can read differently in the two.
 */
#include <cmath>
#include <limits>

#include <QTest>

#include "common/extension/deg_min_sec_extension.h"
#include "common/extension/num_extension.h"
#include "common/extension/string_extension.h"
#include "common/util/latitude_longitude_validator.h"
#include "model/entity/deg_min_sec.h"

using namespace Qt::StringLiterals;

using namespace Qt::Literals::StringLiterals;
using hv::DegMinSec;
using hv::DegMinSecExtension;
using hv::LatitudeLongitudeValidator;
using hv::NumExtension;
using hv::StringExtension;

// Needed before DegMinSec can be a column type in the tables below.
Q_DECLARE_METATYPE(DegMinSec)

namespace {

// The parts are taken as given, without normalising, so rows can hold values such as 60 minutes,
// negative seconds or a missing part.
DegMinSec dms(std::optional<qint64> degree, std::optional<qint64> minute, std::optional<double> second)
{
    return {.degree = degree, .minute = minute, .second = second};
}

} // namespace

class TestCoordinateTexts final : public QObject
{
    Q_OBJECT

private slots:
    void displayTexts_data()
    {
        QTest::addColumn<DegMinSec>("value");
        QTest::addColumn<QStringList>("each");
        QTest::addColumn<QString>("display");
        // 59.5 rounds to 60, which may not be shown as such: the seconds become 00 and the minutes
        // go from 40 to 41.
        QTest::newRow("half a second rounds up")
            << dms(35, 40, 59.5) << QStringList{u"35"_s, u"41"_s, u"00"_s} << u"35度41分00秒"_s;
        QTest::newRow("just below half") << dms(35, 40, 59.49) << QStringList{u"35"_s, u"40"_s, u"59"_s}
                                         << u"35度40分59秒"_s;
        QTest::newRow("carry into minutes")
            << dms(35, 40, 59.6) << QStringList{u"35"_s, u"41"_s, u"00"_s} << u"35度41分00秒"_s;
        // The carry runs through both places: 59.7 rounds to 60 seconds, that makes 60 minutes,
        // and that makes 36 degrees.
        QTest::newRow("carry into degrees")
            << dms(35, 59, 59.7) << QStringList{u"36"_s, u"00"_s, u"00"_s} << u"36度00分00秒"_s;
        // The carry also applies to minutes that were already 60 before any rounding of seconds.
        QTest::newRow("stored 60 minutes carry")
            << dms(35, 60, 0.0) << QStringList{u"36"_s, u"00"_s, u"00"_s} << u"36度00分00秒"_s;
        QTest::newRow("padding") << dms(139, 5, 7.0) << QStringList{u"139"_s, u"05"_s, u"07"_s} << u"139度05分07秒"_s;
        // The carry is for exactly 60. Larger minutes are shown as they stand, not folded into 36
        // degrees 1 minute.
        QTest::newRow("61 minutes unchanged")
            << dms(35, 61, 0.0) << QStringList{u"35"_s, u"61"_s, u"00"_s} << u"35度61分00秒"_s;
        QTest::newRow("negative seconds unchanged")
            << dms(35, 5, -3.0) << QStringList{u"35"_s, u"05"_s, u"-3"_s} << u"35度05分-3秒"_s;
        // Rounding -0.4 gives a negative zero, whose sign must not reach the text; the padded 00
        // is expected, not -0.
        QTest::newRow("rounded to -0") << dms(35, 5, -0.4) << QStringList{u"35"_s, u"05"_s, u"00"_s}
                                       << u"35度05分00秒"_s;
        QTest::newRow("float noise") << DegMinSec::fromLatLon(35.66666666666667)
                                     << QStringList{u"35"_s, u"40"_s, u"00"_s} << u"35度40分00秒"_s;
        // One missing part empties all three texts and the display name, so a partly filled value
        // is never shown in part.
        QTest::newRow("seconds missing") << dms(35, 40, std::nullopt) << QStringList{u""_s, u""_s, u""_s} << QString();
        QTest::newRow("minutes missing") << dms(35, std::nullopt, 1.0) << QStringList{u""_s, u""_s, u""_s} << QString();
        QTest::newRow("degrees missing") << dms(std::nullopt, 40, 1.0) << QStringList{u""_s, u""_s, u""_s} << QString();
    }

    void displayTexts()
    {
        QFETCH(DegMinSec, value);
        QFETCH(QStringList, each);
        QFETCH(QString, display);
        const hv::DegMinSecTexts texts = DegMinSecExtension::displayEachValue(value);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{texts.degree, texts.minute, texts.second}), each);
        QCOMPARE(DegMinSecExtension::toDisplayName(value), display);
    }

    void copyTexts_data()
    {
        QTest::addColumn<DegMinSec>("value");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        // The copy form cuts 52.3456 to 52.34. The two texts differ in the closing N or E alone,
        // since the methods are told which axis they write.
        QTest::newRow("fraction cut to two digits")
            << dms(35, 40, 52.3456) << u"35°40'52.34\"N"_s << u"35°40'52.34\"E"_s;
        QTest::newRow("cut, never rounded") << dms(35, 40, 7.129) << u"35°40'7.12\"N"_s << u"35°40'7.12\"E"_s;
        // Minutes stay unpadded here (5, where the display form has 05), and a whole number of
        // seconds keeps one decimal, not two.
        QTest::newRow("whole seconds keep .0") << dms(139, 5, 7.0) << u"139°5'7.0\"N"_s << u"139°5'7.0\"E"_s;
        // The conversion leaves a tiny remainder of seconds above zero. Written in exponent form
        // its leading digits would survive the cut, so plain decimal notation is required and
        // yields 0.00.
        QTest::newRow("float noise stays positional")
            << DegMinSec::fromLatLon(35.66666666666667) << u"35°40'0.00\"N"_s << u"35°40'0.00\"E"_s;
        QTest::newRow("seconds missing") << dms(35, 40, std::nullopt) << QString() << QString();
        QTest::newRow("degrees missing") << dms(std::nullopt, 40, 1.0) << QString() << QString();
    }

    void copyTexts()
    {
        QFETCH(DegMinSec, value);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QCOMPARE(DegMinSecExtension::latitudeForCopyAndPaste(value), latitude);
        QCOMPARE(DegMinSecExtension::longitudeForCopyAndPaste(value), longitude);
    }

    void decimalLatLon_data()
    {
        QTest::addColumn<DegMinSec>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("half a degree") << dms(35, 30, 0.0) << 35.5;
        // 30 / 60 + 36 / 3600 = 0.5 + 0.01, added to 35.
        QTest::newRow("all parts") << dms(35, 30, 36.0) << 35.51;
        QTest::newRow("missing minute and second count 0") << dms(35, std::nullopt, std::nullopt) << 35.0;
        // Without degrees the result is 0.0 as a whole; the 30 minutes are not counted as 0.5.
        // Callers can't tell this from a real zero.
        QTest::newRow("degrees missing") << dms(std::nullopt, 30, 0.0) << 0.0;
    }

    void decimalLatLon()
    {
        QFETCH(DegMinSec, value);
        QFETCH(double, expected);
        // QCOMPARE on doubles tolerates a tiny relative difference, so 35.51 need not match to the
        // last bit.
        QCOMPARE(DegMinSecExtension::decimalLatLon(value), expected);
    }

    // The lower bound is inside the area, the upper one outside; integers and doubles alike.
    void acceptedArea()
    {
        QVERIFY(LatitudeLongitudeValidator::isValidLatitude(20));
        QVERIFY(LatitudeLongitudeValidator::isValidLatitude(46.999));
        QVERIFY(!LatitudeLongitudeValidator::isValidLatitude(19.999));
        QVERIFY(!LatitudeLongitudeValidator::isValidLatitude(47));
        QVERIFY(!LatitudeLongitudeValidator::isValidLatitude(47.0));
        QVERIFY(LatitudeLongitudeValidator::isValidLongitude(qint64(122)));
        QVERIFY(LatitudeLongitudeValidator::isValidLongitude(154.999));
        QVERIFY(!LatitudeLongitudeValidator::isValidLongitude(121.999));
        QVERIFY(!LatitudeLongitudeValidator::isValidLongitude(155));
        // Comparisons with NaN are false, so a check phrased as "not below and not above" would
        // let it through. It has to be refused on both axes.
        QVERIFY(!LatitudeLongitudeValidator::isValidLatitude(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!LatitudeLongitudeValidator::isValidLongitude(std::numeric_limits<double>::quiet_NaN()));

        // Both ends, 0 and 59, are accepted; 60 is refused here even though the display form can
        // carry it.
        QVERIFY(NumExtension::isValidMinOrSec(0));
        QVERIFY(NumExtension::isValidMinOrSec(59));
        QVERIFY(!NumExtension::isValidMinOrSec(-1));
        QVERIFY(!NumExtension::isValidMinOrSec(60));
    }

    void isOnlyHiragana_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // Empty text passes, so a caller that requires a reading has to test for emptiness
        // separately.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("hiragana") << u"しんじゅく"_s << true;
        QTest::newRow("first and last letters") << u"ぁん"_s << true;
        // Neither character lies in the hiragana letter range: the long vowel mark is in the
        // katakana block and the wide space is U+3000. Both are accepted on top of the range,
        // unlike the half-width blank below.
        QTest::newRow("long vowel mark and ideographic space") << u"らーめん　や"_s << true;
        QTest::newRow("katakana") << u"シンジュク"_s << false;
        QTest::newRow("half-width blank") << u"しん じゅく"_s << false;
        QTest::newRow("latin") << u"shinjuku"_s << false;
        // In a regular expression a plain $ also matches before a final line break, so the check
        // has to cover the very end of the text.
        QTest::newRow("trailing line break") << u"あ\n"_s << false;
        // The range ends at ん (U+3093); ゔ is the next code point, U+3094.
        QTest::newRow("beyond ん") << u"ゔ"_s << false;
        QTest::newRow("kanji") << u"新宿"_s << false;
    }

    void isOnlyHiragana()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(StringExtension::isOnlyHiragana(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestCoordinateTexts)
#include "tst_coordinate_texts.moc"
