/*
 * Checks the degree, minute and second form of a coordinate: its calculation from a decimal
 * number, its JSON in both directions, and its equality and hash. A decimal value goes through
 * fromLatLon, and the parts are compared with table rows. Writing cuts the seconds to a whole
 * number, so a value with fractional seconds does not survive a round trip. The last test puts the
 * type inside another record to check comparison, hashing, printing and JSON when it is nested.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "model/entity/deg_min_sec.h"

using namespace Qt::StringLiterals;

namespace hv {

// A record made for these tests, with a text and a nullable DegMinSec. The name in typeName
// appears in the printed form, and fields() gives the JSON keys in the order in which they are
// written.
struct Position final {
    QString name{};
    std::optional<DegMinSec> latitudeDms{};

    static constexpr std::string_view typeName = "Position";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&Position::name, "name"), field(&Position::latitudeDms, "latitudeDms")};
    }
};

class DegMinSecTest final : public QObject
{
    Q_OBJECT

private slots:
    void fromLatLon_data();
    void fromLatLon();
    void fromLatLonOfNonFiniteIsNull();
    void writesWholeSeconds_data();
    void writesWholeSeconds();
    void readsJson();
    void equalityAndHash();
    void embeddedInValueRecord();
};

void DegMinSecTest::fromLatLon_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("degree");
    QTest::addColumn<qint64>("minute");
    QTest::addColumn<double>("second");

    QTest::newRow("whole number") << 35.0 << qint64(35) << qint64(0) << 0.0;
    // 0.6812 times 60 is 40.872, which gives 40 minutes, and 0.872 times 60 gives 52.32 seconds.
    QTest::newRow("Tokyo station") << 35.6812 << qint64(35) << qint64(40) << 52.32;
    // The degree is rounded down, not toward zero: -35.25 becomes -36, and the remaining 0.75
    // degrees are 45 minutes. Minutes and seconds therefore stay non-negative.
    QTest::newRow("negative") << -35.25 << qint64(-36) << qint64(45) << 0.0;
    QTest::newRow("longitude") << 139.7671 << qint64(139) << qint64(46) << 1.56;
}

void DegMinSecTest::fromLatLon()
{
    QFETCH(double, value);
    QFETCH(qint64, degree);
    QFETCH(qint64, minute);
    QFETCH(double, second);
    const DegMinSec dms = DegMinSec::fromLatLon(value);
    QCOMPARE(dms.degree, std::optional(degree));
    QCOMPARE(dms.minute, std::optional(minute));
    QVERIFY(dms.second);
    // The seconds come from repeated multiplication of a binary fraction, so they are compared
    // with a tolerance instead of exactly.
    QVERIFY2(std::abs(*dms.second - second) < 1e-6, qPrintable(QString::number(*dms.second)));
}

void DegMinSecTest::fromLatLonOfNonFiniteIsNull()
{
    QCOMPARE(DegMinSec::fromLatLon(std::numeric_limits<double>::quiet_NaN()), DegMinSec{});
    QCOMPARE(DegMinSec::fromLatLon(std::numeric_limits<double>::infinity()), DegMinSec{});
    // 1e300 is finite, but its degree does not fit into a 64-bit integer, so it too gives null
    // parts.
    QCOMPARE(DegMinSec::fromLatLon(1e300), DegMinSec{});
}

void DegMinSecTest::writesWholeSeconds_data()
{
    QTest::addColumn<std::optional<double>>("second");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("52.99 cut to 52") << std::optional(52.99) << R"({"degree":35,"minute":40,"second":52})"_ba;
    // Cutting goes toward zero. Rounding down would write -1 here.
    QTest::newRow("-0.5 cut to 0") << std::optional(-0.5) << R"({"degree":35,"minute":40,"second":0})"_ba;
    QTest::newRow("null") << std::optional<double>() << R"({"degree":35,"minute":40,"second":null})"_ba;
    // JSON has no NaN, so the value is written as null.
    QTest::newRow("NaN as null") << std::optional(std::numeric_limits<double>::quiet_NaN())
                                 << R"({"degree":35,"minute":40,"second":null})"_ba;
}

void DegMinSecTest::writesWholeSeconds()
{
    QFETCH(std::optional<double>, second);
    QFETCH(QByteArray, expected);
    const DegMinSec dms{.degree = 35, .minute = 40, .second = second};
    QCOMPARE(encodeOrdered(toJsonFields(dms)), expected);
}

void DegMinSecTest::readsJson()
{
    const auto whole =
        fromJson<DegMinSec>(QJsonDocument::fromJson(R"({"degree":35,"minute":40,"second":52})").object());
    QCOMPARE(whole, (DegMinSec{.degree = 35, .minute = 40, .second = 52.0}));

    // A fractional degree is cut to 35, and both a null minute and an absent second read as null.
    // A number in quotes is refused below.
    const auto partial = fromJson<DegMinSec>(QJsonDocument::fromJson(R"({"degree": 35.7, "minute": null})").object());
    QCOMPARE(partial, DegMinSec{.degree = 35});
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             (void)fromJson<DegMinSec>(QJsonDocument::fromJson(R"({"second": "52"})").object()));
}

void DegMinSecTest::equalityAndHash()
{
    const DegMinSec a{.degree = 35, .minute = 40, .second = 52.0};
    const DegMinSec b{.degree = 35, .minute = 40, .second = 52.0};
    QCOMPARE(a, b);
    QCOMPARE(qHash(a, 0), qHash(b, 0));
    QVERIFY(a != (DegMinSec{.degree = 35, .minute = 40}));
    QVERIFY(a != (DegMinSec{.degree = 35, .minute = 41, .second = 52.0}));
    QCOMPARE(DegMinSec{}, DegMinSec{});
}

void DegMinSecTest::embeddedInValueRecord()
{
    const Position a{.name = u"p"_s, .latitudeDms = DegMinSec{.degree = 35, .minute = 40, .second = 52.5}};
    const Position b{.name = u"p"_s, .latitudeDms = DegMinSec{.degree = 35, .minute = 40, .second = 52.5}};
    QCOMPARE(a, b);
    QCOMPARE(qHash(a, 3), qHash(b, 3));
    QVERIFY(a != (Position{.name = u"p"_s}));
    // The name comes before latitudeDms as fields() lists them, whereas sorted keys would put it
    // last.
    QCOMPARE(encodeOrdered(toJsonFields(a)), R"({"name":"p","latitudeDms":{"degree":35,"minute":40,"second":52}})"_ba);
    // The nested value prints as its type name and a non-zero number that is not known beforehand,
    // so a pattern is matched.
    const QRegularExpression form(u"^Position\\(name: p, latitudeDms: DegMinSec#[1-9][0-9]*\\)$"_s);
    QVERIFY2(form.match(toString(a)).hasMatch(), qPrintable(toString(a)));
    // Writing cut 52.5 to 52, so the value read back is compared with 52.0 and not with the
    // original.
    QCOMPARE(fromJson<Position>(toJson(a)).latitudeDms, (DegMinSec{.degree = 35, .minute = 40, .second = 52.0}));
}

} // namespace hv

QTEST_GUILESS_MAIN(hv::DegMinSecTest)
#include "tst_deg_min_sec.moc"
