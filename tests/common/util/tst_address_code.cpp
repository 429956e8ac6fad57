/*
 * Checks how an address code of 8, 11 or 16 characters becomes a 64-bit id, and which error a bad
 * code raises. The id holds prefecture minus 1 from bit 55, the code length as 0, 1 or 2 from bit
 * 53, the three city digits from bit 43, and the remaining characters as one mixed-radix number
 * below. addressCodeId tries the code as a decimal number first and packs it otherwise, so its
 * failures are the packer's.
 */
#include <QTest>

#include "common/util/address_code.h"

using namespace Qt::StringLiterals;
using hv::AddressCodeError;

// Lets the nested enum be a column type, so a row can name the kind of error it expects.
Q_DECLARE_METATYPE(hv::AddressCodeError::Kind)

class AddressCodeTest final : public QObject
{
    Q_OBJECT

private slots:
    void packs_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("expected");
        // (13 - 1) << 55 plus 101 << 43 plus the suffix: A counts as 10, so A12 is 10 * 100 + 12 =
        // 1012.
        QTest::newRow("town1") << u"13101A12"_s << qint64{433233969622811636};
        QTest::newRow("town1, lower case") << u"13101a12"_s << qint64{433233969622811636};
        // The suffix continues the same number: 1012 * 3600 + B34, where B34 is 11 * 100 + 34 =
        // 1134, gives 3644334. The length field is now 1.
        QTest::newRow("town2") << u"13101A12B34"_s << qint64{442241168881195950};
        QTest::newRow("block1") << u"13101A12B34C5678"_s << qint64{451249680092658286};
        // Prefecture 01 with city digits 000 is the one case below 2^43.
        QTest::newRow("smallest") << u"01000000"_s << qint64{0};
        // Each field is at its maximum. A letter place has 36 values, so the suffix ends at 36 *
        // 100 * 36 * 100 * 36 * 10000 - 1 = 4665599999999, which is below 2^43 and can't spill
        // into the city digits.
        QTest::newRow("largest block1") << u"47999Z99Z99Z9999"_s
                                        << ((qint64{46} << 55) | (qint64{2} << 53) | (qint64{999} << 43) |
                                            qint64{4665599999999});
    }

    void packs()
    {
        QFETCH(QString, code);
        QFETCH(qint64, expected);
        QCOMPARE(hv::packAddressCode(code), expected);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<AddressCodeError::Kind>("kind");
        QTest::addColumn<QString>("message");
        const auto argument = AddressCodeError::Kind::argument;
        const auto format = AddressCodeError::Kind::format;
        const auto state = AddressCodeError::Kind::state;
        // The length in the message is that of the code as passed in.
        QTest::newRow("nine characters") << u"13101A123"_s << argument << u"長さは 8/11/16 必須: 9"_s;
        QTest::newRow("empty") << QString() << argument << u"長さは 8/11/16 必須: 0"_s;
        QTest::newRow("prefecture 48") << u"48101A12"_s << format << u"都道府県コード(01-47)不正: 48"_s;
        QTest::newRow("prefecture 00") << u"00101A12"_s << format << u"都道府県コード(01-47)不正: 00"_s;
        QTest::newRow("full-width prefecture") << u"１3101A12"_s << format << u"都道府県コード(01-47)不正: １3"_s;
        QTest::newRow("letter in city digits") << u"131X1A12"_s << format << u"中間3桁は 000-999: 1X1"_s;
        QTest::newRow("letter at digit position")
            << u"13101A1B"_s << format << u"数字のみ許可桁で英字/他記号: B / 13101A1B"_s;
        // The message quotes the offending character after upper-casing but the code as it was
        // typed, hence B next to 13101a1b.
        QTest::newRow("lower-case letter at digit position")
            << u"13101a1b"_s << format << u"数字のみ許可桁で英字/他記号: B / 13101a1b"_s;
        QTest::newRow("full-width digit")
            << u"13101A１2"_s << format << u"数字のみ許可桁で英字/他記号: １ / 13101A１2"_s;
        QTest::newRow("symbol at letter position") << u"13101#12"_s << format << u"英字位置で不正文字: # / 13101#12"_s;
        QTest::newRow("full-width letter") << u"13101Ａ12"_s << format << u"英字位置で不正文字: Ａ / 13101Ａ12"_s;
        // Upper-cases to the ASCII "I", which would share the id of 13101I12.
        QTest::newRow("dotless i") << u"13101ı12"_s << format << u"英字位置で不正文字: I / 13101ı12"_s;
        // Upper-casing turns ß into SS. The code passes the length check with 8 characters, but
        // its suffix then has 4 instead of 3, which is reported as a state error, not a format
        // error.
        QTest::newRow("sharp s lengthens the suffix")
            << u"13101ß12"_s << state << u"内部整合性エラー(length8 suffix)"_s;
        QTest::newRow("sharp s in a block code")
            << u"13101A12B34C567ß"_s << state << u"内部整合性エラー(length16 suffix)"_s;
    }

    void refuses()
    {
        QFETCH(QString, code);
        QFETCH(AddressCodeError::Kind, kind);
        QFETCH(QString, message);
        // A plain try block is used because the kind and both forms of the message are compared,
        // not just the exception's type.
        try {
            (void)hv::packAddressCode(code);
            QFAIL("the code was packed");
        } catch (const AddressCodeError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.message(), message);
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void decimalCodesAreTheirOwnId_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("expected");
        // A packed 8-character code would be far above 2^43, so this is the decimal reading.
        QTest::newRow("all digits") << u"13101001"_s << qint64{13101001};
        QTest::newRow("not a number") << u"13101A12"_s << qint64{433233969622811636};
    }

    void decimalCodesAreTheirOwnId()
    {
        QFETCH(QString, code);
        QFETCH(qint64, expected);
        QCOMPARE(hv::addressCodeId(code), expected);
    }

    // Neither a decimal number nor a packable code: the packer's error.
    void idOfAnUnpackableCode()
    {
        // The leading blank must not be skipped by the decimal reading. Left to the packer, the
        // text has 9 characters and is refused.
        QVERIFY_THROWS_EXCEPTION(AddressCodeError, (void)hv::addressCodeId(u" 13101001"_s));
        // The store's automatic-id marker is never handed out as a code's id.
        QVERIFY_THROWS_EXCEPTION(AddressCodeError, (void)hv::addressCodeId(u"-9223372036854775808"_s));
    }
};

QTEST_GUILESS_MAIN(AddressCodeTest)
#include "tst_address_code.moc"
