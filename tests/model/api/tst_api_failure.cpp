/*
 * Checks how a failure of any origin is sorted into one ApiFailure that a screen can switch on. A
 * row describes what was thrown, thrown() turns that into an exception_ptr, and readOnce passes it
 * through an AsyncValue error state to failureOf. The result is then compared by kind, code,
 * additional texts, transport error and half-done dialog. Failures that a notifier has already
 * sorted travel the same way and must come out with their kind unchanged.
 */
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "model/api/api_failure.h"
#include "platform/http/transport_error.h"

using namespace Qt::StringLiterals;

using hv::ApiError;
using hv::ApiErrorAdditionalInfoKey;
using hv::ApiErrorType;
using hv::ApiFailure;
using hv::ApiFailureKind;
using hv::TransportError;
using hv::TransportErrorKind;
using hv::TransportReply;

namespace {

// What failed: the request (with a reply when status is not 0), or the decoding of a reply that arrived; or a
// notifier sorted the failure itself (a reply with "success": false, a change half done).
enum class Thrown { transport, decoding, nothing, rejected, halfDone };

// Builds a body with one coded entry. Without a second argument "additionalInfo" is an empty
// object, which lets a row test a refusal whose list is missing.
QJsonValue refusal(const char *code, const char *infoJson = "{}")
{
    const QJsonObject entry{{u"code"_s, QString::fromUtf8(code)},
                            {u"additionalInfo"_s, QJsonDocument::fromJson(infoJson).object()}};
    return QJsonObject{{u"errors"_s, QJsonArray{entry}}};
}

// The kind, status and body matter only for Thrown::transport; the other cases ignore them, so
// their rows pass fillers.
std::exception_ptr thrown(Thrown what, TransportErrorKind kind, int status, const QJsonValue &body)
{
    switch (what) {
    case Thrown::transport: {
        std::optional<TransportReply> reply;
        // Status 0 means that no reply came, so the error gets an empty optional. Any other status
        // gives a reply with that status and body, and no headers.
        if (status != 0) {
            reply = TransportReply{status, body, {}};
        }
        return std::make_exception_ptr(TransportError(kind, reply));
    }
    case Thrown::decoding:
        // Any exception that is neither a TransportError nor an ApiFailure would do here; the
        // reader must call it an unreadable reply.
        return std::make_exception_ptr(std::runtime_error("missing key userId"));
    case Thrown::rejected:
        return std::make_exception_ptr(ApiFailure::rejected());
    case Thrown::halfDone:
        return std::make_exception_ptr(ApiFailure::halfDone(hv::ErrorDialogType::addAccountLink));
    // Leaves the switch and returns a null exception_ptr, the case of an error state that holds no
    // error.
    case Thrown::nothing:
        break;
    }
    return nullptr;
}

} // namespace

class TestApiFailure final : public QObject
{
    Q_OBJECT

private slots:
    // The kind a screen switches on, the code it tests, and the texts its refusal page lists.
    void readOnce_data()
    {
        QTest::addColumn<Thrown>("what");
        QTest::addColumn<TransportErrorKind>("transport");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<ApiFailureKind>("kind");
        QTest::addColumn<std::optional<ApiErrorType>>("code");
        QTest::addColumn<ApiErrorAdditionalInfoKey>("key");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("single");

        const QString fallback = ApiError::kFallbackText.toString();
        const QStringList fallbacks{fallback};
        // The key column picks which list the row reads back. The single name is read in every
        // row, whatever the key.
        const auto row = [](const char *name, Thrown what, TransportErrorKind transport, int status,
                            const QJsonValue &body, ApiFailureKind kind, std::optional<ApiErrorType> code,
                            ApiErrorAdditionalInfoKey key, const QStringList &list, const QString &single) {
            QTest::newRow(name) << what << transport << status << body << kind << code << key << list << single;
        };
        const auto ids = ApiErrorAdditionalInfoKey::userIds;
        // Also serves as the filler for rows that throw something other than a transport error.
        const auto bad = TransportErrorKind::badResponse;

        row("users hold the attribute", Thrown::transport, bad, 400,
            refusal("AccountAttributeReferenceExist", R"({"userIds": ["u2", "u1"]})"), ApiFailureKind::refused,
            ApiErrorType::accountAttributeReferenceExist, ids, {u"u2"_s, u"u1"_s}, fallback);
        // The number 7 in the list arrives as the text "7", so a screen can list the entries as
        // they come.
        row("groups would lose their last location", Thrown::transport, bad, 409,
            refusal("InsufficientNumberOfLocations", R"({"locationGroups": ["東京", 7]})"), ApiFailureKind::refused,
            ApiErrorType::insufficientNumberOfLocations, ApiErrorAdditionalInfoKey::locationGroups, {u"東京"_s, u"7"_s},
            fallback);
        row("attributes hold the group", Thrown::transport, bad, 400,
            refusal("LocationGroupReferenceExist", R"({"accoutAttributeNames": ["A"]})"), ApiFailureKind::refused,
            ApiErrorType::locationGroupReferenceExist, ApiErrorAdditionalInfoKey::accoutAttributeNames, {u"A"_s},
            fallback);
        // The info holds only the single name. The userIds list therefore falls back while
        // additionalInfo() finds the name.
        row("an attribute holds the location", Thrown::transport, bad, 400,
            refusal("AccountAttributeReferenceExist", R"({"accoutAttributeName": "属性A"})"), ApiFailureKind::refused,
            ApiErrorType::accountAttributeReferenceExist, ids, fallbacks, u"属性A"_s);
        row("refusal without its list", Thrown::transport, bad, 409, refusal("UserAlreadyExists"),
            ApiFailureKind::refused, ApiErrorType::userAlreadyExists, ids, fallbacks, fallback);
        // An unknown code is still a refusal, with otherError as its code. That differs from a
        // reply without any code, which the rows below sort as a server failure with no code.
        row("a code no screen knows", Thrown::transport, bad, 400, refusal("SomethingElse"), ApiFailureKind::refused,
            ApiErrorType::otherError, ids, fallbacks, fallback);
        // The HTML page contains no code to read, so the failure counts as the server's and the
        // code stays empty.
        row("server fault with a page", Thrown::transport, bad, 500, QJsonValue(u"<html>oops</html>"_s),
            ApiFailureKind::serverFailure, std::nullopt, ids, fallbacks, fallback);
        // A 4xx status alone does not make a refusal: without a code in the body, 404 is sorted
        // like a 500.
        row("client error without a code", Thrown::transport, bad, 404, QJsonValue(), ApiFailureKind::serverFailure,
            std::nullopt, ids, fallbacks, fallback);
        // The 401 is looked at before the body. The known code in it must not turn the failure
        // into a refusal, so code() stays empty.
        row("signed out, even with a code", Thrown::transport, bad, 401, refusal("UserAlreadyExists"),
            ApiFailureKind::signedOut, std::nullopt, ids, fallbacks, fallback);
        row("no connection", Thrown::transport, TransportErrorKind::connectionError, 0, QJsonValue(),
            ApiFailureKind::noNetwork, std::nullopt, ids, fallbacks, fallback);
        row("timed out", Thrown::transport, TransportErrorKind::receiveTimeout, 0, QJsonValue(),
            ApiFailureKind::noNetwork, std::nullopt, ids, fallbacks, fallback);
        row("never got a connection", Thrown::transport, TransportErrorKind::queueTimeout, 0, QJsonValue(),
            ApiFailureKind::noNetwork, std::nullopt, ids, fallbacks, fallback);
        // No reply arrived here either, yet a bad certificate is kept apart from the connection
        // error and the timeouts, which count as noNetwork.
        row("bad certificate", Thrown::transport, TransportErrorKind::badCertificate, 0, QJsonValue(),
            ApiFailureKind::serverFailure, std::nullopt, ids, fallbacks, fallback);
        row("cancelled", Thrown::transport, TransportErrorKind::cancelled, 0, QJsonValue(), ApiFailureKind::cancelled,
            std::nullopt, ids, fallbacks, fallback);
        row("reply that does not decode", Thrown::decoding, bad, 0, QJsonValue(), ApiFailureKind::unreadableReply,
            std::nullopt, ids, fallbacks, fallback);
        row("error state without its error", Thrown::nothing, bad, 0, QJsonValue(), ApiFailureKind::unreadableReply,
            std::nullopt, ids, fallbacks, fallback);
        // A rejection carries otherError although no body was read, so a screen can treat it like
        // a refusal with an unknown code.
        row("sorted: success false", Thrown::rejected, bad, 0, QJsonValue(), ApiFailureKind::refused,
            ApiErrorType::otherError, ids, fallbacks, fallback);
        // A half-done change has no code; what it carries instead is the dialog to show, compared
        // at the end of readOnce.
        row("sorted: half done", Thrown::halfDone, bad, 0, QJsonValue(), ApiFailureKind::halfDone, std::nullopt, ids,
            fallbacks, fallback);
    }

    void readOnce()
    {
        QFETCH(Thrown, what);
        QFETCH(TransportErrorKind, transport);
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(ApiFailureKind, kind);
        QFETCH(std::optional<ApiErrorType>, code);
        QFETCH(ApiErrorAdditionalInfoKey, key);
        QFETCH(QStringList, list);
        QFETCH(QString, single);

        // Through an error state, as a screen reads it.
        const auto state = hv::AsyncValue<int>().failed(thrown(what, transport, status, body));
        // failureOf works on the state, not on the exception, so the null exception_ptr goes
        // through the same call as the real errors.
        const ApiFailure failure = hv::failureOf(state);
        QCOMPARE(failure.kind(), kind);
        QCOMPARE(failure.code(), code);
        QCOMPARE(failure.additionalInfoList(key), list);
        QCOMPARE(failure.additionalInfo(), single);
        // Only failures that began as a TransportError keep one. A rejection by the notifier has
        // the kind refused as well, but nothing to return here.
        QCOMPARE(failure.transportError().has_value(), what == Thrown::transport);
        if (failure.transportError()) {
            // For the rows without a reply this expects 0, so statusCode() can be read without
            // asking first whether a reply came.
            QCOMPARE(failure.transportError()->statusCode(), status);
        }
        // Rows without a code skip this, since there is nothing to ask isRefusal about.
        if (code) {
            QVERIFY(failure.isRefusal(*code));
        }
        // The dialog given to ApiFailure::halfDone must come back unchanged, and the other kinds
        // must have none.
        QCOMPARE(failure.halfDoneDialog(),
                 what == Thrown::halfDone ? std::optional(hv::ErrorDialogType::addAccountLink) : std::nullopt);
    }

    // A cancellation can also be made directly, without a request that failed. It has the same
    // kind as the "cancelled" row above, but that one keeps its transport error and this one has
    // none.
    void cancelledHasNoTransportError()
    {
        const ApiFailure failure = ApiFailure::cancelled();
        QCOMPARE(failure.kind(), ApiFailureKind::cancelled);
        QVERIFY(!failure.transportError());
        QCOMPARE(hv::text_form::toString(ApiFailureKind::noNetwork), u"ApiFailureKind.noNetwork"_s);
    }
};

QTEST_GUILESS_MAIN(TestApiFailure)
#include "tst_api_failure.moc"
