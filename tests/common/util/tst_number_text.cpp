/*
 * Checks the conversions between numbers and text: doubles to their shortest decimal form, strict
 * decimal text to a 64-bit integer, and CSV fields to doubles. Each conversion has one table and
 * one short test that compares a row's result with the expected value. The two parsers report bad
 * input differently: the integer parser returns an empty optional, the CSV parser throws a
 * FormatError. They also differ on blanks, which the integer parser refuses and the CSV parser
 * strips.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <QTest>

#include "common/util/format_error.h"
#include "common/util/number_text.h"

using namespace Qt::StringLiterals;

namespace hv {

class NumberTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void shortestDecimal_data();
    void shortestDecimal();
    void decimalInt64_data();
    void decimalInt64();
    void csvDouble_data();
    void csvDouble();
};

void NumberTextTest::shortestDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integral") << 35.0 << u"35.0"_s;
    QTest::newRow("0.1") << 0.1 << u"0.1"_s;
    // The sum is not the double nearest to 0.3, so it takes 17 significant digits to tell the two
    // apart; 0.1 above needs just one.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("1e21 without exponent") << 1e21 << u"1000000000000000000000.0"_s;
    QTest::newRow("1e-7 without exponent") << 1e-7 << u"0.0000001"_s;
    // The sign of zero is kept, though -0.0 == 0.0.
    QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
    QTest::newRow("negative fraction") << -52.32 << u"-52.32"_s;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"NaN"_s;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"Infinity"_s;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << u"-Infinity"_s;
}

void NumberTextTest::shortestDecimal()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(shortestDecimalText(value), expected);
}

void NumberTextTest::decimalInt64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");

    // The optional is spelled out because a streamed value must have exactly the type of its
    // column.
    QTest::newRow("code") << u"13101001"_s << std::optional<qint64>(13101001);
    QTest::newRow("minus") << u"-5"_s << std::optional<qint64>(-5);
    QTest::newRow("plus") << u"+5"_s << std::optional<qint64>(5);
    QTest::newRow("leading zeros") << u"0013"_s << std::optional<qint64>(13);
    QTest::newRow("largest") << u"9223372036854775807"_s << std::optional<qint64>(std::numeric_limits<qint64>::max());
    // The negative range reaches one further than the positive: 9223372036854775808 is valid with
    // a minus sign and too large without it, as the next row shows.
    QTest::newRow("smallest") << u"-9223372036854775808"_s << std::optional<qint64>(std::numeric_limits<qint64>::min());
    QTest::newRow("2^63") << u"9223372036854775808"_s << std::optional<qint64>();
    QTest::newRow("below smallest") << u"-9223372036854775809"_s << std::optional<qint64>();
    QTest::newRow("far too long") << u"123456789012345678901234567890"_s << std::optional<qint64>();
    QTest::newRow("leading blank") << u" 1"_s << std::optional<qint64>();
    QTest::newRow("trailing blank") << u"1 "_s << std::optional<qint64>();
    QTest::newRow("hex") << u"0x1F"_s << std::optional<qint64>();
    // QChar::isDigit is true for these characters, so the parser has to accept ASCII digits alone.
    QTest::newRow("full-width digits") << u"１２３"_s << std::optional<qint64>();
    QTest::newRow("letter inside") << u"13101A01"_s << std::optional<qint64>();
    QTest::newRow("sign only") << u"-"_s << std::optional<qint64>();
    QTest::newRow("empty") << QString() << std::optional<qint64>();
}

void NumberTextTest::decimalInt64()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(parseDecimalInt64(text), expected);
}

void NumberTextTest::csvDouble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // NaN: a FormatError

    // NaN can stand for an error because no row expects it as a value: even the text "nan" is
    // refused.
    const double error = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("blanks around") << u" 35.5 "_s << 35.5;
    QTest::newRow("tab and newline") << u"\t139.75\r\n"_s << 139.75;
    QTest::newRow("exponent") << u"-1e3"_s << -1000.0;
    QTest::newRow("plus") << u"+2"_s << 2.0;
    QTest::newRow("fraction only") << u".5"_s << 0.5;
    QTest::newRow("point at end") << u"5."_s << 5.0;
    QTest::newRow("signed exponent") << u"2.5E-1"_s << 0.25;
    QTest::newRow("nan") << u"nan"_s << error;
    QTest::newRow("inf") << u"inf"_s << error;
    // The very text shortestDecimalText writes for minus infinity is not accepted here, so such
    // values do not make the round trip.
    QTest::newRow("Infinity") << u"-Infinity"_s << error;
    QTest::newRow("hex") << u"0x10"_s << error;
    QTest::newRow("decimal comma") << u"1,5"_s << error;
    QTest::newRow("empty") << u""_s << error;
    QTest::newRow("blank only") << u"  "_s << error;
    QTest::newRow("point only") << u"."_s << error;
    QTest::newRow("exponent without digits") << u"1e"_s << error;
    QTest::newRow("two signs") << u"+-1"_s << error;
    QTest::newRow("full-width digits") << u"１"_s << error;
    QTest::newRow("no-break space") << u"\u00a01"_s << error;
    // The syntax is fine, but the largest double is about 1.8e308; overflow is an error and does
    // not give infinity.
    QTest::newRow("beyond double range") << u"1e400"_s << error;
}

void NumberTextTest::csvDouble()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // NaN equals nothing, not even itself, so the marker needs isnan and cannot go through a plain
    // comparison.
    if (std::isnan(expected)) {
        // Another exception type fails the test just as no exception does.
        QVERIFY_THROWS_EXCEPTION(FormatError, (void)parseCsvDouble(text));
    } else {
        QCOMPARE(parseCsvDouble(text), expected);
    }
}

} // namespace hv

QTEST_GUILESS_MAIN(hv::NumberTextTest)
#include "tst_number_text.moc"
