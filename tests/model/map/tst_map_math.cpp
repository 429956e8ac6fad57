/*
 * Checks the integer and rounding helpers behind the tile arithmetic at values where plain C++
 * operators or casts would give another answer. One table covers modulo and floor division by the
 * tile size of 256, the other a truncation and a floor of doubles that are held within a limit.
 */
#include <cstdint>
#include <limits>

#include <QTest>

#include "model/map/map_math.h"

class MapMathTest final : public QObject
{
    Q_OBJECT

private slots:
    void moduloAndFloorDivision_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("modulo");
        QTest::addColumn<qint64>("quotient");

        QTest::newRow("zero") << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("inside the first tile") << qint64(209) << qint64(209) << qint64(0);
        QTest::newRow("one tile") << qint64(256) << qint64(0) << qint64(1);
        // The operators / and % would give 0 and -1. The helpers round down, so the remainder
        // stays within 0 to 255: -1 * 256 + 255 = -1.
        QTest::newRow("minus one") << qint64(-1) << qint64(255) << qint64(-1);
        QTest::newRow("minus one tile") << qint64(-256) << qint64(0) << qint64(-1);
        QTest::newRow("minus one tile and one") << qint64(-257) << qint64(255) << qint64(-2);
        // The quotient of 2^32 does not fit in 32 bits.
        QTest::newRow("large") << (qint64(1) << 40) + 3 << qint64(3) << (qint64(1) << 32);
    }

    void moduloAndFloorDivision()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, modulo);
        QFETCH(qint64, quotient);
        QCOMPARE(hv::euclideanModulo(value, 256), modulo);
        QCOMPARE(hv::floorDivide(value, 256), quotient);
        QCOMPARE(quotient * 256 + modulo, value);
    }

    void truncationStaysDefined_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("truncated");
        QTest::addColumn<qint64>("floored");

        // Casting a double that the integer type cannot hold is undefined in C++, so values such
        // as 1e300 end at the limit.
        constexpr qint64 limit = qint64(1) << 38;
        QTest::newRow("2.7") << 2.7 << qint64(2) << qint64(2);
        QTest::newRow("-2.7") << -2.7 << qint64(-2) << qint64(-3);
        QTest::newRow("-0.5") << -0.5 << qint64(0) << qint64(-1);
        QTest::newRow("at the limit") << double(limit) << limit << limit;
        QTest::newRow("beyond the limit") << 1e300 << limit << limit;
        QTest::newRow("below minus the limit") << -1e300 << -limit << -limit;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << limit << limit;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << -limit << -limit;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0) << qint64(0);
    }

    void truncationStaysDefined()
    {
        QFETCH(double, value);
        QFETCH(qint64, truncated);
        QFETCH(qint64, floored);
        // Has to equal the limit that the rows were built with.
        constexpr qint64 limit = qint64(1) << 38;
        QCOMPARE(hv::truncatedWithin(value, limit), truncated);
        QCOMPARE(hv::flooredWithin(value, limit), floored);
    }
};

QTEST_APPLESS_MAIN(MapMathTest)
#include "tst_map_math.moc"
