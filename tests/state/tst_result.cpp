#include <QTest>

#include "model/entity/app_version.h"
#include "platform/http/http_client.h"
#include "state/result.h"
#include "support/debug_print_capture.h"
#include "support/http_test_helpers.h"
#include "support/scripted_http_server.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

AppVersion version(const QString &text)
{
    return {.version = text, .mustUpdate = std::nullopt, .appDownloadUrl = u"https://x/app.zip"_s};
}

std::shared_ptr<const TransportError> notFound()
{
    return std::make_shared<const TransportError>(
        TransportErrorKind::badResponse, TransportReply{404, u"gone"_s, {}},
        TransportRequest{"GET", QUrl(u"https://gw.example.jp/heli/api/v1/x"_s), {}, {}});
}

QCoro::Task<AppVersion> throwing(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return AppVersion{};
}

} // namespace

class TestResult final : public QObject
{
    Q_OBJECT

private slots:
    void comparesSuccessListsElementWise()
    {
        const Result<QList<AppVersion>> a(Success<QList<AppVersion>>{{version(u"1"_s), version(u"2"_s)}});
        const Result<QList<AppVersion>> b(Success<QList<AppVersion>>{{version(u"1"_s), version(u"2"_s)}});
        const Result<QList<AppVersion>> reordered(Success<QList<AppVersion>>{{version(u"2"_s), version(u"1"_s)}});
        QVERIFY(a == b);
        QVERIFY(!(a == reordered));
        QVERIFY(Result<void>(Success<void>{}) == Result<void>(Success<void>{}));
    }

    void comparesFailuresByIdentity()
    {
        const auto error = notFound();
        const Result<AppVersion> a(Failure{error});
        QVERIFY(a == Result<AppVersion>(Failure{error}));
        QVERIFY(!(a == Result<AppVersion>(Failure{notFound()})));
        QVERIFY(!(a == Result<AppVersion>(Success<AppVersion>{version(u"1"_s)})));
    }

    void whenYieldsOnlyForSuccess()
    {
        const auto error = notFound();
        const Result<AppVersion> failure(Failure{error});
        const TransportError *seen = nullptr;
        const std::optional<int> fromFailure = failure.when([](const AppVersion &) { return 1; },
                                                            [&](const TransportError &e) {
                                                                seen = &e;
                                                                return 2;
                                                            });
        QVERIFY(!fromFailure);
        QCOMPARE(seen, error.get());

        const Result<AppVersion> success(Success<AppVersion>{version(u"1.3.0"_s)});
        QCOMPARE(success.when([](const AppVersion &v) { return v.version; }, [](const TransportError &) {}),
                 std::optional(u"1.3.0"_s));
    }

    void printsTextForms()
    {
        QCOMPARE(Result<AppVersion>(Success<AppVersion>{version(u"1.3.0"_s)}).toString(),
                 u"Result<AppVersion>.success(value: AppVersion(version: 1.3.0, mustUpdate: null, "
                 u"appDownloadUrl: https://x/app.zip))"_s);
        QCOMPARE(Result<QList<AppVersion>>(Success<QList<AppVersion>>{}).toString(),
                 u"Result<List<AppVersion>>.success(value: [])"_s);
        QCOMPARE(Result<void>(Success<void>{}).toString(), u"Result<void>.success(value: null)"_s);
        QCOMPARE(Result<void>(Failure{notFound()}).toString(),
                 u"Result<void>.failure(exception: TransportError(badResponse: GET "
                 u"https://gw.example.jp/heli/api/v1/x (status 404)))"_s);
    }

    void wrapsOnlyTransportErrors()
    {
        const auto failure = awaitTask(
            resultOf(throwing(std::make_exception_ptr(TransportError(TransportErrorKind::cancelled)))), kTaskLimit);
        QVERIFY(failure.isFailure());
        QCOMPARE(failure.exception()->kind(), TransportErrorKind::cancelled);

        QVERIFY_THROWS_EXCEPTION(
            JsonTypeError, awaitTask(resultOf(throwing(std::make_exception_ptr(JsonTypeError("a text")))), kTaskLimit));
    }

    // Passwords, tokens, user info and error bodies never reach an error text, a result text or a log line.
    void keepsSecretsOutOfTexts()
    {
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::text(500, "SECRET-BODY"));
        server.enqueue(ReplyScript::json(401, "{\"errors\":[{\"code\":\"SECRET-BODY\"}]}"));
        HttpClient client({u"http://user:pw-SECRET@127.0.0.1:%1"_s.arg(server.port()), {}, kPatientLimits, {}});
        DebugPrintCapture capture;

        const Result<void> form = awaitTask(
            resultOf(client.send({.method = "POST",
                                  .path = u"/connect/token/short"_s,
                                  .body = HttpBody::form(OrderedParams().add(u"password"_s, u"pw-SECRET"_s))})),
            kTaskLimit);
        const Result<void> bearer =
            awaitTask(resultOf(client.send({.path = u"/v1/x"_s, .headers = {{"authorization", "Bearer tok-SECRET"}}})),
                      kTaskLimit);

        QStringList texts;
        for (const Result<void> &result : {form, bearer}) {
            QVERIFY(result.isFailure());
            QCOMPARE(result.exception()->kind(), TransportErrorKind::badResponse);
            texts << result.toString() << result.exception()->message() << QString::fromUtf8(result.exception()->what())
                  << toString(*result.exception());
            hv::log.error(*result.exception());
        }
        texts << capture.lines();
        QCOMPARE(capture.lines().size(), 2);
        for (const QString &text : std::as_const(texts)) {
            QVERIFY2(!text.contains(u"SECRET"), qPrintable(text));
        }
        // The error keeps the header's name for diagnosis, never its value.
        QVERIFY(bearer.exception()->request()->headerNames.contains("authorization"));
    }
};

QTEST_GUILESS_MAIN(TestResult)
#include "tst_result.moc"
