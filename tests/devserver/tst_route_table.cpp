// How the development server's route table matches a request's method and raw path to a pattern, and what it
// hands the handler as path parameters.
#include <QTest>

#include "route_table.h"

using namespace hv::dev;
using namespace Qt::StringLiterals;

namespace {

// The empty optional means that no route took the request. A route that matched and answered with
// an empty body still gives an engaged optional around empty bytes, so the two outcomes stay
// distinct when compared.
std::optional<QByteArray> answer(const RouteTable &table, QByteArray method, QByteArray path)
{
    const auto reply = table.dispatch({.method = std::move(method), .path = std::move(path)});
    return reply ? std::optional(reply->body) : std::nullopt;
}

} // namespace

class TestRouteTable final : public QObject
{
    Q_OBJECT

private slots:
    // The value column counts only where matches is true. Rows whose pattern has no parameter "p"
    // leave it empty, which is also what the handler sends for them.
    void matchesPatterns_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("value"); // of the pattern's parameter "p", if it has one

        const QByteArray literal = "/v1/cautions";
        const QByteArray number = "/v1/cautions/{p:int}";
        const QByteArray text = "/v1/links/{p}";
        const QByteArray rest = "/proxy/*";
        QTest::newRow("literal") << literal << literal << true << QString();
        QTest::newRow("trailing slash") << literal << QByteArray("/v1/cautions/") << false << QString();
        QTest::newRow("doubled slash") << literal << QByteArray("//v1/cautions") << false << QString();
        QTest::newRow("longer path") << literal << QByteArray("/v1/cautions/diff") << false << QString();
        QTest::newRow("case differs") << literal << QByteArray("/v1/Cautions") << false << QString();
        QTest::newRow("number") << number << QByteArray("/v1/cautions/12") << true << u"12"_s;
        // %31%32 is the percent-encoding of "12", so a segment is decoded before it is tested as a
        // number.
        QTest::newRow("encoded number") << number << QByteArray("/v1/cautions/%31%32") << true << u"12"_s;
        QTest::newRow("negative number") << number << QByteArray("/v1/cautions/-4") << true << u"-4"_s;
        QTest::newRow("not a number") << number << QByteArray("/v1/cautions/diff") << false << QString();
        QTest::newRow("fraction") << number << QByteArray("/v1/cautions/1.5") << false << QString();
        QTest::newRow("empty number") << number << QByteArray("/v1/cautions/") << false << QString();
        QTest::newRow("number then more") << number << QByteArray("/v1/cautions/1/2") << false << QString();
        // The path is cut into segments before decoding: %2F turns into a slash inside the
        // parameter and does not start a new segment.
        QTest::newRow("text decoded") << text << QByteArray("/v1/links/a%2Fb%20c") << true << u"a/b c"_s;
        QTest::newRow("plus stays a plus") << text << QByteArray("/v1/links/a+b") << true << u"a+b"_s;
        QTest::newRow("utf-8 text") << text << QByteArray("/v1/links/%E7%B7%8A") << true << u"緊"_s;
        QTest::newRow("empty text") << text << QByteArray("/v1/links/") << false << QString();
        QTest::newRow("rest of path") << rest << QByteArray("/proxy/a/b/c.png") << true << QString();
        // The star may stand for nothing, but the slash before it is required. That is why
        // "/proxy/" matches while "/proxy" in the next row does not.
        QTest::newRow("empty rest") << rest << QByteArray("/proxy/") << true << QString();
        QTest::newRow("no rest") << rest << QByteArray("/proxy") << false << QString();
        QTest::newRow("other prefix") << rest << QByteArray("/proxyx/a") << false << QString();
    }
    void matchesPatterns()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, path);
        QFETCH(bool, matches);
        QFETCH(QString, value);
        RouteTable table;
        // The reply body is the text of "p", read as text even when the pattern declares it as
        // int. A wrongly decoded parameter therefore shows up in the comparison below, not just a
        // wrong match.
        table.add({"GET"}, pattern, [](const HttpRequestRecord &, const PathParams &params) {
            return ReplyScript::text(200, params.text("p").toUtf8());
        });
        // For a row that must not match, the expectation is no reply at all, not an empty one.
        QCOMPARE(answer(table, "GET", path), matches ? std::optional(value.toUtf8()) : std::nullopt);
    }

    // Routes added through a scope answer only under its base path, and one path can lead to
    // different handlers depending on the method.
    void choosesByMethodAndBase()
    {
        RouteTable table;
        RouteScope rest = table.under("/heli/api");
        rest.add({"POST", "PATCH"}, "/v1/cautions", [](const HttpRequestRecord &request, const PathParams &) {
            return ReplyScript::text(200, "write " + request.method);
        });
        rest.add({"GET"}, "/v1/cautions",
                 [](const HttpRequestRecord &, const PathParams &) { return ReplyScript::text(200, "read"); });
        // One add call with two methods yields two routes, so POST and PATCH plus GET make three.
        QCOMPARE(table.routes().size(), 3);
        QCOMPARE(answer(table, "GET", "/heli/api/v1/cautions"), QByteArray("read"));
        QCOMPARE(answer(table, "POST", "/heli/api/v1/cautions"), QByteArray("write POST"));
        QCOMPARE(answer(table, "PATCH", "/heli/api/v1/cautions"), QByteArray("write PATCH"));
        QCOMPARE(answer(table, "DELETE", "/heli/api/v1/cautions"), std::nullopt);
        // Methods are compared with their case, so "get" does not find the GET route.
        QCOMPARE(answer(table, "get", "/heli/api/v1/cautions"), std::nullopt);
        QCOMPARE(answer(table, "GET", "/v1/cautions"), std::nullopt);
    }

    // Ids beyond a double's exact range arrive whole.
    void readsLargeNumbers()
    {
        RouteTable table;
        table.add({"DELETE"}, "/v1/points/{id:int}", [](const HttpRequestRecord &, const PathParams &path) {
            return ReplyScript::text(200, QByteArray::number(path.number("id")));
        });
        // The id is 2^53 + 1. A detour through a double would round it to 9007199254740992, and
        // the last digit would give that away.
        QCOMPARE(answer(table, "DELETE", "/v1/points/9007199254740993"), QByteArray("9007199254740993"));
    }
};

QTEST_GUILESS_MAIN(TestRouteTable)
#include "tst_route_table.moc"
