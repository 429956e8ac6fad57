/*
 * Checks how four enumerations are decoded from codes or labels, and which value stands in for
 * input that is null or unknown. A table of rows names a decoder, its input and the expected text;
 * one helper calls the decoder and turns the answer into text, so values of different types share
 * a single comparison. A second test walks the enumerations' own tables and sends the values
 * through encoding and decoding, which takes in values added later. The last one pins a few texts
 * and colours that a round trip cannot verify.
 */
#include <optional>

#include <QTest>

#include "common/constant/adiz.h"
#include "common/constant/rendezvous_point_bubble_background_color.h"
#include "common/constant/rendezvous_point_status.h"
#include "common/constant/rendezvous_point_type.h"

using namespace Qt::StringLiterals;
using namespace hv;

namespace {

// Every decoder's answer as its value's text form, so that one table covers the four enumerations.
QString decoded(const QString &decoder, const QVariant &input)
{
    // An invalid QVariant stands for null and becomes an empty optional, which keeps it apart from
    // 0 and from the empty string. Both forms are prepared, and each decoder takes the one it
    // needs.
    const std::optional<qint64> number = input.isValid() ? std::optional(input.toLongLong()) : std::nullopt;
    const std::optional<QString> text = input.isValid() ? std::optional(input.toString()) : std::nullopt;
    if (decoder == u"type") {
        return enumText(rendezvousPointTypeFrom(number));
    }
    if (decoder == u"status") {
        return enumText(rendezvousPointStatusFrom(number));
    }
    if (decoder == u"adiz") {
        return enumText(adizFrom(number));
    }
    if (decoder == u"color") {
        return enumText(rendezvousPointBubbleBackgroundColorFrom(text));
    }
    // Reached by the rows named "name", and by any decoder name not listed above, so a new decoder
    // needs a branch of its own before this line.
    return enumText(rendezvousPointTypeFromName(input.toString()));
}

} // namespace

class OperationalEnumsTest final : public QObject
{
    Q_OBJECT

private slots:
    void decoders_data()
    {
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QVariant>("input"); // invalid: null
        QTest::addColumn<QString>("expected");

        const QVariant null;
        QTest::newRow("type 2") << u"type"_s << QVariant(2) << u"RendezvousPointType.highway"_s;
        // The codes next to the valid range, 3 above and -1 below, fall back to none, just as null
        // does.
        QTest::newRow("type 3") << u"type"_s << QVariant(3) << u"RendezvousPointType.none"_s;
        QTest::newRow("type -1") << u"type"_s << QVariant(-1) << u"RendezvousPointType.none"_s;
        QTest::newRow("type null") << u"type"_s << null << u"RendezvousPointType.none"_s;
        // Null and unknown codes give disabled, not the value of code 0, which is enabled.
        // Treating null as 0 would turn a missing status into an enabled one.
        QTest::newRow("status null is disabled") << u"status"_s << null << u"RendezvousPointStatus.disabled"_s;
        QTest::newRow("status 7") << u"status"_s << QVariant(7) << u"RendezvousPointStatus.disabled"_s;
        QTest::newRow("status 0") << u"status"_s << QVariant(0) << u"RendezvousPointStatus.enabled"_s;
        QTest::newRow("adiz 2") << u"adiz"_s << QVariant(2) << u"Adiz.N"_s;
        QTest::newRow("adiz null") << u"adiz"_s << null << u"Adiz.N"_s;
        QTest::newRow("color 10") << u"color"_s << QVariant(u"10"_s)
                                  << u"RendezvousPointBubbleBackgroundColor.redPurple"_s;
        // Colour codes are compared as text. Read as numbers, "010" would be 10 and give
        // redPurple, and " 1" would be 1; both must give white, as does the unknown "11".
        QTest::newRow("color 010") << u"color"_s << QVariant(u"010"_s)
                                   << u"RendezvousPointBubbleBackgroundColor.white"_s;
        QTest::newRow("color blank 1") << u"color"_s << QVariant(u" 1"_s)
                                       << u"RendezvousPointBubbleBackgroundColor.white"_s;
        QTest::newRow("color 11") << u"color"_s << QVariant(u"11"_s) << u"RendezvousPointBubbleBackgroundColor.white"_s;
        QTest::newRow("color empty") << u"color"_s << QVariant(u""_s)
                                     << u"RendezvousPointBubbleBackgroundColor.white"_s;
        QTest::newRow("color null") << u"color"_s << null << u"RendezvousPointBubbleBackgroundColor.white"_s;
        // A label has to match in full: without its RP part the name is not recognised.
        QTest::newRow("name without RP") << u"name"_s << QVariant(u"医療機関"_s) << u"RendezvousPointType.none"_s;
        QTest::newRow("name of none") << u"name"_s << QVariant(u""_s) << u"RendezvousPointType.none"_s;
    }

    void decoders()
    {
        QFETCH(QString, decoder);
        QFETCH(QVariant, input);
        QFETCH(QString, expected);
        QCOMPARE(decoded(decoder, input), expected);
    }

    // Every value survives the way through its code, and every kind through its label.
    void everyValueRoundTrips()
    {
        // The default-constructed argument only selects the table of that enumeration; its value
        // plays no part.
        for (const auto &entry : enumTable(RendezvousPointType{})) {
            QCOMPARE(rendezvousPointTypeFrom(value(entry.value)), entry.value);
            // The label of none is empty, and that case has its own row in the table above.
            if (entry.value != RendezvousPointType::none) {
                QCOMPARE(rendezvousPointTypeFromName(label(entry.value)), entry.value);
            }
        }
        for (const auto &entry : enumTable(RendezvousPointStatus{})) {
            QCOMPARE(rendezvousPointStatusFrom(code(entry.value)), entry.value);
        }
        for (const auto &entry : enumTable(Adiz{})) {
            QCOMPARE(adizFrom(value(entry.value)), entry.value);
        }
        for (const auto &entry : enumTable(RendezvousPointBubbleBackgroundColor{})) {
            QCOMPARE(rendezvousPointBubbleBackgroundColorFrom(code(entry.value).toString()), entry.value);
        }
    }

    void textsAndColours()
    {
        QCOMPARE(enumText(RendezvousPointBubbleBackgroundColor::yellowGreen),
                 u"RendezvousPointBubbleBackgroundColor.yellowGreen"_s);
        QCOMPARE(label(RendezvousPointBubbleBackgroundColor::yellowGreen).toString(), u"黄緑"_s);
        // qRgb sets the alpha to 0xFF, so the comparison also requires the colour to be opaque.
        QCOMPARE(color(RendezvousPointBubbleBackgroundColor::yellowGreen), qRgb(0xCF, 0xFF, 0xB9));
        QCOMPARE(color(RendezvousPointBubbleBackgroundColor::white), qRgb(0xFF, 0xFF, 0xFF));
        QCOMPARE(label(RendezvousPointStatus::suspend).toString(), u"一時停止"_s);
        QVERIFY(label(RendezvousPointType::none).isEmpty());
    }
};

// Only values and strings are tested, so a core application without a display is enough.
QTEST_GUILESS_MAIN(OperationalEnumsTest)
#include "tst_operational_enums.moc"
