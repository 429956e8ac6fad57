/*
 * Checks the ruler's table of scale rows and the tick lists built from it. One test recomputes
 * each row's spacing from the Earth's circumference, so the tick tests can take the spacing from
 * the table and look at count, position, kind and label. A test with a _data partner runs once per
 * row added there and fetches the columns by name. Ticks start 5 in from the edge and have to stay
 * short of the given length.
 */
#include <cmath>
#include <limits>

#include <QList>
#include <QStringList>
#include <QTest>

#include "model/map/map_ruler_marker.h"

using namespace Qt::StringLiterals;
using hv::MapRulerTick;
using hv::MapRulerTickKind;

class MapRulerMarkerTest final : public QObject
{
    Q_OBJECT

private slots:
    // Each spacing is one minor tick's ground distance at latitude 38°, in tile pixels of the row's level.
    void spacingsHoldAtLatitude38()
    {
        QCOMPARE(hv::mapRulerMarkers.size(), std::size_t(12));
        int zoom = 6;
        for (const hv::MapRulerMarker &row : hv::mapRulerMarkers) {
            QCOMPARE(row.zoomLevel, zoom);
            const double metres = row.majorStep * (row.unit == u"km" ? 1000.0 : 1.0);
            // The equator spans 256 * 2^zoom pixels, hence zoom + 8, and at a given latitude a
            // pixel covers cos(latitude) as much ground. At zoom 13 that is about 15.058 metres
            // per pixel, so a minor tick of 200 metres takes about 13.2817 pixels.
            const double metresPerPixel =
                std::cos(38 * 3.141592653589793 / 180) * 40075016.686 / std::ldexp(1.0, zoom + 8);
            // Rounding to eight decimals gives the table's precision, so the 1e-9 tolerance
            // absorbs floating-point noise while a wrong eighth decimal still fails.
            const double spacing = std::round(metres / 10 / metresPerPixel * 1e8) / 1e8;
            QVERIFY2(std::abs(spacing - row.minorTickSpacing) < 1e-9, qPrintable(QString::number(zoom)));
            QVERIFY(row.unit == (zoom <= 14 ? u"km" : u"m"));
            ++zoom;
        }
    }

    void rowOfAZoomLevel_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("row");

        QTest::newRow("6") << 6 << 6;
        QTest::newRow("13") << 13 << 13;
        QTest::newRow("17") << 17 << 17;
        // Levels outside 6 to 17 take the nearest row instead of failing.
        QTest::newRow("below") << 2 << 6;
        QTest::newRow("above") << 30 << 17;
    }

    void rowOfAZoomLevel()
    {
        QFETCH(int, zoom);
        QFETCH(int, row);
        QCOMPARE(hv::mapRulerMarkerOf(zoom).zoomLevel, row);
    }

    void ticks_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("displayScale");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("labels");

        // The count leaves out the tick at distance zero, which has no label: labels(2, 3, "km")
        // gives 2km, 4km, 6km.
        const auto labels = [](int step, int count, const QString &unit) {
            QStringList list;
            for (int k = 1; k <= count; ++k) {
                list.append(QString::number(step * k) + unit);
            }
            return list;
        };
        // (1570 - 5) / 13.28171169 = 117.8: ticks 0 to 117; majors at 5 + 132.8171169 k up to k = 11.
        QTest::newRow("zoom 13, 1920 wide") << 13 << 1.0 << 1570.0 << 118 << labels(2, 11, u"km"_s);
        // The scale widens the gap to about 19.92, and 1565 / 19.92 = 78.6 leaves ticks 0 to 78.
        // The last major is tick 70, the seventh label.
        QTest::newRow("zoom 13 at display scale 1.5") << 13 << 1.5 << 1570.0 << 79 << labels(2, 7, u"km"_s);
        QTest::newRow("zoom 15") << 15 << 1.0 << 1570.0 << 118 << labels(500, 11, u"m"_s);
        QTest::newRow("zoom 6, shortest ruler") << 6 << 1.0 << 341.0 << 33 << labels(200, 3, u"km"_s);
        QTest::newRow("zoom 17, vertical") << 17 << 1.99 << 950.0 << 45 << labels(100, 4, u"m"_s);
        // The first tick would sit at 5, and a position must be strictly below the length.
        QTest::newRow("no room") << 13 << 1.0 << 5.0 << 0 << QStringList();
        // With no gap between ticks the position would stay at 5 and never reach the length, so
        // the list has to be empty.
        QTest::newRow("display scale 0") << 13 << 0.0 << 1570.0 << 0 << QStringList();
        // Ordered comparisons with NaN are false, so a test like "scale <= 0" alone does not catch
        // this value.
        QTest::newRow("display scale not a number")
            << 13 << std::numeric_limits<double>::quiet_NaN() << 1570.0 << 0 << QStringList();
        // Any finite position is below an infinite length, so the length sets no end to the ticks.
        QTest::newRow("infinite length") << 13 << 1.0 << std::numeric_limits<double>::infinity() << 0 << QStringList();
    }

    void ticks()
    {
        QFETCH(int, zoom);
        QFETCH(double, displayScale);
        QFETCH(double, length);
        QFETCH(int, count);
        QFETCH(QStringList, labels);
        const hv::MapRulerMarker &row = hv::mapRulerMarkerOf(zoom);
        const QList<MapRulerTick> ticks = hv::mapRulerTicks(row, displayScale, length);
        QCOMPARE(ticks.size(), count);
        QStringList shown;
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            const MapRulerTick &tick = ticks.at(i);
            // Multiplying by the index keeps rounding errors from adding up along the ruler.
            const double expected = 5 + static_cast<double>(i) * row.minorTickSpacing * displayScale;
            QVERIFY2(std::abs(tick.position - expected) < 1e-6, qPrintable(QString::number(i)));
            QVERIFY(tick.position < length);
            const MapRulerTickKind kind = i % 10 == 0   ? MapRulerTickKind::major
                                          : i % 10 == 5 ? MapRulerTickKind::half
                                                        : MapRulerTickKind::minor;
            QVERIFY2(tick.kind == kind, qPrintable(QString::number(i)));
            // Every major tick after the first is labelled with its distance from the first.
            QCOMPARE(tick.label.isEmpty(), i == 0 || kind != MapRulerTickKind::major);
            if (!tick.label.isEmpty()) {
                shown.append(tick.label);
            }
        }
        QCOMPARE(shown, labels);
    }

    void lastLabelAtZoom13()
    {
        const QList<MapRulerTick> ticks = hv::mapRulerTicks(hv::mapRulerMarkerOf(13), 1.0, 1570.0);
        // Majors fall on multiples of ten, so index 110 is the eleventh after the start, within
        // the 118 ticks expected for this length.
        const MapRulerTick &last = ticks.at(110);
        QCOMPARE(last.label, u"22km"_s);
        // At about 1466.
        QVERIFY(std::abs(last.position - (5 + 11 * 132.8171169)) < 1e-6);
        QVERIFY(std::abs(ticks.at(10).position - (5 + 132.8171169)) < 1e-6);
        QCOMPARE(ticks.at(10).label, u"2km"_s);
        QCOMPARE(ticks.at(20).label, u"4km"_s);
    }
};

QTEST_APPLESS_MAIN(MapRulerMarkerTest)
#include "tst_map_ruler_marker.moc"
