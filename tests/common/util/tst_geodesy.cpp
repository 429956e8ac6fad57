/*
 * Checks the inverse geodesic solution against precomputed reference lines, and the rounding of
 * distances, azimuths and flight times for display. The reference rows are read at run time from a
 * text fixture and compared within fixed absolute tolerances. Further tests pin the answers for
 * degenerate input, the single line a solution logs, and the display rounding with hand-picked
 * numbers. Qt Test runs the slot with the _data suffix first to fill a table, then the slot of the
 * same name once for each row.
 */
#include <cmath>
#include <limits>

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "common/extension/distance_azimuth_extension.h"
#include "common/util/heli_speed.h"
#include "common/util/vincenty_inverse.h"
#include "support/debug_print_capture.h"

using namespace Qt::StringLiterals;

using hv::DistanceAzimuth;
using hv::DistanceAzimuthExtension;
using hv::vincentyInverse;

namespace {

// An absolute bound of 0.1 mm, the same for a 10 m pair as for the longest one.
constexpr double kDistanceTolerance = 1e-4; // metres
constexpr double kAzimuthTolerance = 1e-7;  // degrees

// Lets the display tests state just a length; the azimuth is fixed at 0 because those rows vary
// the distance alone.
DistanceAzimuth distance(double metres)
{
    return {.distance = metres, .azimuth = 0};
}

} // namespace

class TestGeodesy final : public QObject
{
    Q_OBJECT

private slots:
    // Pairs across Japan, from Naha-Wakkanai down to 10 m, against GeographicLib's exact solution.
    void agreesWithGeodSolve_data()
    {
        QTest::addColumn<double>("latitude1");
        QTest::addColumn<double>("longitude1");
        QTest::addColumn<double>("latitude2");
        QTest::addColumn<double>("longitude2");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("distance");

        // The macro has to expand to a string literal, since QStringLiteral takes nothing else.
        QFile fixture(QStringLiteral(HV_GEODESIC_FIXTURE));
        QVERIFY(fixture.open(QIODevice::ReadOnly | QIODevice::Text));
        // The header pins the ellipsoid and the options the rows were computed with, so a fixture
        // made for other parameters stops here instead of failing row by row.
        QVERIFY(fixture.readLine().startsWith("# GeodSolve -i -e 6378137 1/298.257222101 -p 9"));
        while (!fixture.atEnd()) {
            const QString line = QString::fromUtf8(fixture.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) {
                continue;
            }
            const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
            // Columns 0 to 3 are the two points, 4 is the azimuth at the first point and 6 the
            // distance; column 5 is not used. The check also guards the indexing below.
            QCOMPARE(columns.size(), 7);
            double azimuth = columns[4].toDouble();
            // GeodSolve answers in (-180, 180], the program in [0, 360).
            if (azimuth < 0) {
                azimuth += 360;
            }
            // The row is named after its four coordinates, so a failure shows which pair to look
            // up in the fixture.
            QTest::newRow(qPrintable(columns.mid(0, 4).join(u' ')))
                << columns[0].toDouble() << columns[1].toDouble() << columns[2].toDouble() << columns[3].toDouble()
                << azimuth << columns[6].toDouble();
        }
    }

    void agreesWithGeodSolve()
    {
        QFETCH(double, latitude1);
        QFETCH(double, longitude1);
        QFETCH(double, latitude2);
        QFETCH(double, longitude2);
        QFETCH(double, azimuth);
        QFETCH(double, distance);
        const DistanceAzimuth result = vincentyInverse(latitude1, longitude1, latitude2, longitude2);
        QVERIFY2(std::abs(result.distance - distance) <= kDistanceTolerance,
                 qPrintable(QString::number(result.distance, 'f', 9)));
        QVERIFY2(std::abs(result.azimuth - azimuth) <= kAzimuthTolerance,
                 qPrintable(QString::number(result.azimuth, 'f', 12)));
        // The tolerance alone would accept exactly 360 for an expected 359.99999999, so the
        // half-open range is checked separately.
        QVERIFY(result.azimuth >= 0 && result.azimuth < 360);
    }

    void samePointIsZero()
    {
        // Coincident points make the sine of the arc zero, a divisor in Vincenty's formulas, so
        // this case cannot come from the plain iteration. QCOMPARE on doubles is relative, which
        // means an expected 0.0 matches zero only.
        const DistanceAzimuth result = vincentyInverse(35.6812, 139.7671, 35.6812, 139.7671);
        QCOMPARE(result.distance, 0.0);
        QCOMPARE(result.azimuth, 0.0);
    }

    void sameMeridianPointsNorthOrSouth()
    {
        QCOMPARE(vincentyInverse(35.0, 139.0, 35.5, 139.0).azimuth, 0.0);
        QCOMPARE(vincentyInverse(35.5, 139.0, 35.0, 139.0).azimuth, 180.0);
    }

    // Points outside the accepted area may give no finite value; the screens still get finite numbers.
    void noFiniteResultIsZero()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const DistanceAzimuth result = vincentyInverse(nan, 139.0, 35.0, 139.0);
        QCOMPARE(result.distance, 0.0);
        QCOMPARE(result.azimuth, 0.0);
    }

    // The converged pass is logged as λ', λ and their difference, positional and joined by commas.
    void convergenceIsLogged()
    {
        const hv::test::DebugPrintCapture capture;
        (void)vincentyInverse(35.6812, 139.7671, 34.7025, 135.4959);
        // One line per solution, however many passes the iteration took.
        QCOMPARE(capture.lines().size(), 1);
        // The pattern is tied to the end of the line, so whatever stands before the numbers is
        // free. The first two may be negative, the difference may not, and exponent notation does
        // not match.
        static const QRegularExpression numbers(u" -?\\d+\\.\\d+,-?\\d+\\.\\d+,\\d+\\.\\d+$"_s);
        QVERIFY2(numbers.match(capture.lines().first()).hasMatch(), qPrintable(capture.lines().first()));
    }

    void flightTime_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("knots");
        QTest::addColumn<double>("minutes");
        // 50000 m is 26.998 nautical miles, which takes 13.499 minutes at 120 knots; cut to 13.49
        // and raised to the next tenth, it shows 13.5.
        QTest::newRow("50 km at 120 kt") << 50000.0 << 120.0 << 13.5;
        QTest::newRow("speed 0") << 50000.0 << 0.0 << 0.0;
        QTest::newRow("distance 0") << 0.0 << 120.0 << 0.0;
        QTest::newRow("distance not a number") << std::numeric_limits<double>::quiet_NaN() << 120.0 << 0.0;
        QTest::newRow("exact tenth stays") << 22224.0 << 120.0 << 6.0;
        // 22261 m takes 6.00999 minutes; the cut to 6.00 leaves nothing to raise. In the next row
        // 22280 m takes 6.015 minutes, cut to 6.01, which is raised to 6.1.
        QTest::newRow("below a hundredth is cut") << 22261.0 << 120.0 << 6.0;
        QTest::newRow("a hundredth is raised") << 22280.0 << 120.0 << 6.1;
    }

    void flightTime()
    {
        QFETCH(double, metres);
        QFETCH(double, knots);
        QFETCH(double, minutes);
        QCOMPARE(DistanceAzimuthExtension::flightTimeForDisplayInMin(distance(metres), knots), minutes);
    }

    void knotsToKilometresPerHour()
    {
        QCOMPARE(hv::HeliSpeed::ktTokilometerPerHour(110), 203.72);
        QCOMPARE(hv::HeliSpeed::ktTokilometerPerHour(120), 222.24);
        // 0.00003 knots is 0.00005556 km/h, which becomes 0.0001 at four decimals.
        QCOMPARE(hv::HeliSpeed::ktTokilometerPerHour(0.00003), 0.0001);
    }

    void displayRoundings()
    {
        QCOMPARE(DistanceAzimuthExtension::nauticalMilesForDisplay(distance(50000)), 27.0);
        QCOMPARE(DistanceAzimuthExtension::kilometresForDisplay(distance(50000)), 50.0);
        // Kilometres follow the same pattern as flight time: 50.00999 is cut to 50.00 and stays
        // 50.0, while 50.01 in the next row is raised to 50.1.
        QCOMPARE(DistanceAzimuthExtension::kilometresForDisplay(distance(50009.99)), 50.0);
        QCOMPARE(DistanceAzimuthExtension::kilometresForDisplay(distance(50010)), 50.1);
        // Rounding to whole degrees may give 360; it is not wrapped to 0.
        QCOMPARE(DistanceAzimuthExtension::azimuthForDisplay({.distance = 1, .azimuth = 359.96}), 360);
        QCOMPARE(DistanceAzimuthExtension::azimuthForDisplay({.distance = 1, .azimuth = 0}), 0);
        QCOMPARE(DistanceAzimuthExtension::azimuthForDisplay({.distance = 1, .azimuth = 89.4}), 89);
    }
};

// Needs no GUI. The moc output is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestGeodesy)
#include "tst_geodesy.moc"
