/*
 * Checks two texts joined from optional fields of a rendezvous point: the GPS number with its map
 * page, and the address from prefecture to street. Each table slot lists the optional parts and
 * the expected text, and its partner copies them into a default-built point before calling the
 * extension. A missing part adds nothing in either text, but the hyphen between number and page is
 * always written.
 */
#include <optional>

#include <QTest>

#include "common/extension/rendezvous_point_extension.h"
#include "model/entity/rendezvous_point.h"

using namespace Qt::StringLiterals;

using hv::RendezvousPoint;
using hv::RendezvousPointExtension;

namespace {

using Text = std::optional<QString>;

} // namespace

class TestRendezvousPointTexts final : public QObject
{
    Q_OBJECT

private slots:
    void gpsNumberAndMapPage_data()
    {
        QTest::addColumn<Text>("gpsNumber");
        QTest::addColumn<Text>("mapPage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << Text(u"1234"_s) << Text(u"12"_s) << u"1234-12"_s;
        // With both parts missing the separator is what remains, which doubles as the sign for no
        // value.
        QTest::newRow("neither") << Text() << Text() << u"-"_s;
        // The hyphen stays on the side where the part is missing, so a reader can tell a lone
        // number (1234-) from a lone page (-7).
        QTest::newRow("no map page") << Text(u"1234"_s) << Text() << u"1234-"_s;
        QTest::newRow("no gps number") << Text() << Text(u"7"_s) << u"-7"_s;
    }

    void gpsNumberAndMapPage()
    {
        QFETCH(Text, gpsNumber);
        QFETCH(Text, mapPage);
        QFETCH(QString, expected);
        // Only the two fields under test are set, so the text can't depend on the rest of the
        // point.
        RendezvousPoint point;
        point.gpsNumber = gpsNumber;
        point.mapPage = mapPage;
        QCOMPARE(RendezvousPointExtension::gpsNumberAndMapPage(point), expected);
    }

    void fullAddress_data()
    {
        QTest::addColumn<Text>("prefecture");
        QTest::addColumn<Text>("city");
        QTest::addColumn<Text>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << Text(u"東京都"_s) << Text(u"八王子市"_s) << Text(u"本町1-1"_s)
                             << u"東京都八王子市本町1-1"_s;
        // The parts are joined without a separator, so a missing prefecture leaves no gap at the
        // front.
        QTest::newRow("no prefecture") << Text() << Text(u"八王子市"_s) << Text(u"本町1-1"_s) << u"八王子市本町1-1"_s;
        // Unlike the number and page text, an address with no parts is empty, not a hyphen.
        QTest::newRow("nothing") << Text() << Text() << Text() << QString();
    }

    void fullAddress()
    {
        QFETCH(Text, prefecture);
        QFETCH(Text, city);
        QFETCH(Text, address);
        QFETCH(QString, expected);
        RendezvousPoint point;
        point.prefectureName = prefecture;
        point.cityName = city;
        point.address = address;
        QCOMPARE(RendezvousPointExtension::fullAddress(point), expected);
    }
};

QTEST_GUILESS_MAIN(TestRendezvousPointTexts)
#include "tst_rendezvous_point_texts.moc"
