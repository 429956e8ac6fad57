/*
 * Checks how upload replies are decoded and how a failed upload becomes an UploadError with a
 * type, one message per faulty row and an error count. The largest part is a table of failure
 * replies, among them bodies cut short, malformed or over a limit. Each of its rows is turned into
 * a TransportError and read twice, directly and through an awaited task, and both results must
 * agree. The other tests cover the pieces this rests on: code lookup, row texts and the reply
 * records.
 */
#include <memory>
#include <optional>
#include <utility>

#include <QJsonDocument>
#include <QTest>

#include "model/api/upload_error.h"
#include "model/entity/upload_error_result_entities.h"
#include "model/entity/upload_result_entity.h"
#include "platform/http/transport_error.h"
#include "support/await_task.h"
#include "support/json_fixture.h"

using namespace Qt::StringLiterals;
using namespace hv;
using hv::test::awaitTask;
using hv::test::jsonObject;

// The test table stores its columns through Qt's meta-type system, and these types are used as
// columns. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(hv::UploadErrorType)
Q_DECLARE_METATYPE(hv::TransportErrorKind)
Q_DECLARE_METATYPE(hv::ReplyLimits)

namespace {

// The count of 12 differs from the two rows listed, so a test can tell the server's figure from a
// count of rows. The layout matters too: fromFailure_data() finds its cutting points by searching
// for exact pieces of this text, spaces and line breaks included.
const QByteArray kDataError = R"({"errors": [{"code": "DataError", "message": "m", "additionalInfo": {
    "amountOfErrors": 12, "dataErrors": [
        {"row": 3, "amountOfErrorColumns": 2, "errorColumns": [
            {"column": "GPS番号", "value": "x", "errorMessage": "e"},
            {"column": "RP名称", "value": "", "errorMessage": "e"}]},
        {"row": 5, "amountOfErrorColumns": 0, "errorColumns": []}]}}]})";

} // namespace

class UploadRecordsTest final : public QObject
{
    Q_OBJECT

private slots:
    void typeFromCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<UploadErrorType>("type");
        QTest::newRow("DataError") << u"DataError"_s << UploadErrorType::dataError;
        QTest::newRow("NoRpCsv") << u"NoRpCsv"_s << UploadErrorType::noRpCsv;
        // The lookup is case-sensitive: even the enumerator's own spelling, dataError, is not a
        // known code and falls back to otherError.
        QTest::newRow("other letter case") << u"dataError"_s << UploadErrorType::otherError;
        QTest::newRow("empty") << QString() << UploadErrorType::otherError;
    }

    void typeFromCode()
    {
        QFETCH(QString, code);
        QFETCH(UploadErrorType, type);
        QCOMPARE(uploadErrorTypeFrom(code), type);
    }

    void typeTexts()
    {
        QCOMPARE(message(UploadErrorType::noRpCsv),
                 u"ZIPファイル内に RP.csv が見つかりませんでした。\n修正の上、再度一括登録してください。"_s);
        QCOMPARE(enumText(UploadErrorType::dataError), u"UploadErrorType.dataError"_s);
    }

    void errorColumnLines()
    {
        // The auto makes a copy, so data outlives the decoded reply, which is a temporary. It must
        // be checked before use because a DataError may come without additionalInfo.
        const auto data = fromJson<ApiUploadErrorResultEntities>(jsonObject(kDataError)).errors.at(0).additionalInfo;
        QVERIFY(data);
        // A line is made of the row number and the column names joined with ", "; the value and
        // errorMessage of a column do not appear in it.
        QCOMPARE(data->dataErrors.at(0).buildErrorColumns(), u"3行目 GPS番号, RP名称"_s);
        // With no columns the space after the row label remains, so the expected text ends in a
        // space.
        QCOMPARE(data->dataErrors.at(1).buildErrorColumns(), u"5行目 "_s);
        QCOMPARE(data->buildErrorMessages(), (QStringList{u"3行目 GPS番号, RP名称"_s, u"5行目 "_s}));
    }

    void resultRows()
    {
        // Lists that were not set are written as empty arrays, neither as null nor left out.
        const UploadResultEntity row{.csvRowNumber = 2};
        QCOMPARE(encodeOrdered(toJsonFields(row)),
                 R"({"csvRowNumber":2,"referenceFileIds":[],"vicinityPhotoFileIds":[]})"_ba);
        const auto reply = fromJson<ApiUploadResultEntities>(jsonObject(R"({"uploadResults": [
            {"csvRowNumber": 1, "referenceFileIds": ["f1"], "vicinityPhotoFileIds": []}]})"));
        QCOMPARE(reply.uploadResults.at(0).referenceFileIds.list(), QList{u"f1"_s});
        // Reading is stricter: one result row without vicinityPhotoFileIds makes the whole reply
        // throw.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 (void)fromJson<ApiUploadResultEntities>(jsonObject(R"({"uploadResults": [
            {"csvRowNumber": 1, "referenceFileIds": []}]})")));
    }

    // What a failure reads as, from the body the bulk calls keep unread (or one the client parsed). A body that
    // decodes whole decides as the first error says; a DataError that does not (a list longer than the limits allow,
    // a body cut at their size, a faulty row) keeps the server's count and the rows that decode, or without a count
    // the rows listed; anything else is otherError.
    void fromFailure_data()
    {
        // The first five columns describe the failure and the limits it is read under; the last
        // three are what the resulting UploadError must hold.
        QTest::addColumn<TransportErrorKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: no reply; not JSON: sent as text
        QTest::addColumn<bool>("parsed");     // the client parsed it, as for the calls that do not read their own
        QTest::addColumn<ReplyLimits>("limits");
        QTest::addColumn<UploadErrorType>("type");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<qint64>("count");
        const auto bad = TransportErrorKind::badResponse;
        const auto other = UploadErrorType::otherError;
        const auto data = UploadErrorType::dataError;
        // Used by the rows that are about something other than a limit.
        const ReplyLimits bulk = kBulkRegistrationReplyLimits;
        const QString row3 = u"3行目 GPS番号, RP名称"_s;
        const QString row5 = u"5行目 "_s;
        // As the exchange keeps a body of at least `bytes`: its first `bytes`, and the limit at that size.
        const auto cut = [](const QByteArray &body, qsizetype bytes) {
            return std::pair{body.first(bytes), ReplyLimits{.bytes = bytes}};
        };
        // Finds the first match, and the text must occur in the body: a miss gives -1, which is no
        // valid length for first() in cut().
        const auto at = [](const QByteArray &body, const char *text) { return body.indexOf(text); };

        // The count is the server's 12, not the two rows shown.
        QTest::newRow("data error") << bad << 400 << kDataError << false << bulk << data << QStringList{row3, row5}
                                    << qint64{12};
        QTest::newRow("data error, parsed")
            << bad << 400 << kDataError << true << bulk << data << QStringList{row3, row5} << qint64{12};
        // A DataError in second place changes nothing, neither the type nor the count.
        QTest::newRow("first error decides")
            << bad << 400
            << R"({"errors": [{"code": "NoRpCsv", "message": "m"}, {"code": "DataError", "message": "m"}]})"_ba << false
            << bulk << UploadErrorType::noRpCsv << QStringList() << qint64{0};
        // The code alone is enough for the type; without additionalInfo there are no rows to list
        // and the count is 0.
        QTest::newRow("data error without info")
            << bad << 400 << R"({"errors": [{"code": "DataError", "message": "m"}]})"_ba << false << bulk << data
            << QStringList() << qint64{0};
        QTest::newRow("body not JSON") << bad << 400 << "Bad Request"_ba << false << bulk << other << QStringList()
                                       << qint64{0};
        QTest::newRow("no errors") << bad << 400 << R"({"errors": []})"_ba << false << bulk << other << QStringList()
                                   << qint64{0};
        // The missing message stops the body from decoding whole. NoRpCsv is then not recovered
        // from the fragment, unlike DataError.
        QTest::newRow("first error without message") << bad << 400 << R"({"errors": [{"code": "NoRpCsv"}]})"_ba << false
                                                     << bulk << other << QStringList() << qint64{0};
        // The status outranks the body: the same bytes that give a DataError with 400 give
        // otherError with 401 and 500.
        QTest::newRow("401") << bad << 401 << kDataError << false << bulk << other << QStringList() << qint64{0};
        QTest::newRow("500") << bad << 500 << kDataError << false << bulk << other << QStringList() << qint64{0};
        // The empty body makes fromFailure() build an error with no reply at all, so the status 0
        // is never used.
        QTest::newRow("receive time-out") << TransportErrorKind::receiveTimeout << 0 << QByteArray() << false << bulk
                                          << other << QStringList() << qint64{0};

        // The offset 4 keeps the opening quote and the word row, so the body ends inside the key
        // of the second row. Row 3 is complete and stays; the count was sent before the rows, so
        // it is still 12.
        const auto inRow5 = cut(kDataError, at(kDataError, R"("row": 5)") + 4);
        QTest::newRow("cut in a row") << bad << 400 << inRow5.first << false << inRow5.second << data
                                      << QStringList{row3} << qint64{12};
        // Keeps the bracket that closes dataErrors and drops the rest. Both rows are complete
        // although the JSON around them is not.
        const auto afterRow5 = cut(kDataError, at(kDataError, "]}}]}") + 1);
        QTest::newRow("cut after the last row") << bad << 400 << afterRow5.first << false << afterRow5.second << data
                                                << QStringList{row3, row5} << qint64{12};
        // Ends just before the bracket that opens the rows, so the count is known and there is
        // nothing to list.
        const auto beforeRows = cut(kDataError, at(kDataError, "[\n        {"));
        QTest::newRow("cut before the rows")
            << bad << 400 << beforeRows.first << false << beforeRows.second << data << QStringList() << qint64{12};
        // Keeps only the 1 of 12. A number at the very end of a cut body may lack digits, so it
        // must not be reported as 1; with no rows either, the count is 0.
        const auto inCount = cut(kDataError, at(kDataError, "12,") + 1);
        QTest::newRow("cut in the count")
            << bad << 400 << inCount.first << false << inCount.second << data << QStringList() << qint64{0};

        // A column name with a quote, brackets and a backslash in it, written plainly: a raw string may not hold \".
        const QByteArray oddRow = "{\"row\":4,\"amountOfErrorColumns\":1,\"errorColumns\":[{\"column\":\"a\\\"]},{"
                                  "\\\\\",\"value\":\"}\",\"errorMessage\":\"[\"}]}";
        // Whole rows 3, 4 and 5 stand among three faulty items: a row number sent as text, an
        // object with a doubled comma, and nested arrays in place of an object. The odd row is
        // valid, but its strings hold quotes, brackets and a backslash, so a search for its end
        // that ignored strings and escapes would stop too early.
        const QByteArray faultyRows = R"({"errors":[{"code":"DataError","message":"m","additionalInfo":{
            "amountOfErrors":9,"dataErrors":[
                {"row":3,"amountOfErrorColumns":2,"errorColumns":[{"column":"GPS番号","value":"x","errorMessage":"e"},
                    {"column":"RP名称","value":"","errorMessage":"e"}]},
                {"row":"four","amountOfErrorColumns":0,"errorColumns":[]},
                {"row":4,,"amountOfErrorColumns":0},
                )" + oddRow + R"(,
                [[[[[[[[[[]]]]]]]]]],
                {"row":5,"amountOfErrorColumns":0,"errorColumns":[]}]}}]})";
        // Each faulty item is skipped without losing the rows after it, and the count stays at the
        // server's 9 although three lines are listed.
        QTest::newRow("faulty rows among whole ones") << bad << 400 << faultyRows << false << bulk << data
                                                      << QStringList{row3, u"4行目 a\"]},{\\"_s, row5} << qint64{9};

        const QByteArray countLast = R"({"errors":[{"code":"DataError","message":"m","additionalInfo":{"dataErrors":[
            {"row":3,"amountOfErrorColumns":0,"errorColumns":[]},{"row":4,"amountOfErrorColumns":0,"errorColumns":[]},
            {"row":5,"amountOfErrorColumns":0,"errorColumns":[]}],"amountOfErrors":3}}]})";
        // The body is complete but has three rows against a limit of two. The first two are kept,
        // and the count is still found behind the rows that were passed over.
        QTest::newRow("more rows than a list may hold")
            << bad << 400 << countLast << false << ReplyLimits{.elements = 2} << data
            << QStringList{u"3行目 "_s, u"4行目 "_s} << qint64{3};
        // Here the count never arrives, so the two complete rows are counted instead: 2, not 3.
        const auto beforeCount = cut(countLast, at(countLast, R"("row":5)"));
        QTest::newRow("cut before a count that follows the rows")
            << bad << 400 << beforeCount.first << false << beforeCount.second << data
            << QStringList{u"3行目 "_s, u"4行目 "_s} << qint64{2};

        // The members in the order of their names: the code comes after the rows. Cut at the limit before the code,
        // the rows still make it a DataError, with the server's count when it came first, else the rows listed.
        const QByteArray codeLast = R"({"errors":[{"additionalInfo":{"amountOfErrors":3,"dataErrors":[
            {"row":3,"amountOfErrorColumns":0,"errorColumns":[]},{"row":4,"amountOfErrorColumns":0,"errorColumns":[]},
            {"row":5,"amountOfErrorColumns":0,"errorColumns":[]}]},"code":"DataError","message":"m"}]})";
        // The count precedes the rows in this body, so it survives the cut: 3, with only two rows
        // listed.
        const auto beforeCode = cut(codeLast, at(codeLast, R"("row":5)"));
        QTest::newRow("cut before the code") << bad << 400 << beforeCode.first << false << beforeCode.second << data
                                             << QStringList{u"3行目 "_s, u"4行目 "_s} << qint64{3};
        const QByteArray countAndCodeLast = R"({"errors":[{"additionalInfo":{"dataErrors":[
            {"row":3,"amountOfErrorColumns":0,"errorColumns":[]},{"row":4,"amountOfErrorColumns":0,"errorColumns":[]},
            {"row":5,"amountOfErrorColumns":0,"errorColumns":[]}],"amountOfErrors":3},"code":"DataError"}]})";
        // Neither the code nor the count is reached. The rows alone identify the DataError, and
        // their number, 2, serves as the count.
        const auto beforeCountAndCode = cut(countAndCodeLast, at(countAndCodeLast, R"("row":5)"));
        QTest::newRow("cut before the count and the code")
            << bad << 400 << beforeCountAndCode.first << false << beforeCountAndCode.second << data
            << QStringList{u"3行目 "_s, u"4行目 "_s} << qint64{2};
        // The key with its quotes is 6 characters, so 9 keeps the colon, a quote and the D of the
        // value. Such a partial code must not count as some other code; all three rows lie before
        // it and are kept.
        const auto inCode = cut(codeLast, at(codeLast, R"("code")") + 9);
        QTest::newRow("cut in the code after the rows")
            << bad << 400 << inCode.first << false << inCode.second << data
            << QStringList{u"3行目 "_s, u"4行目 "_s, u"5行目 "_s} << qint64{3};
        // Nothing is cut here: the third row exceeds the limit, and the code has to be found
        // beyond it.
        QTest::newRow("code after the rows, too many of them")
            << bad << 400 << codeLast << false << ReplyLimits{.elements = 2} << data
            << QStringList{u"3行目 "_s, u"4行目 "_s} << qint64{3};

        const QByteArray noRpCsv =
            R"({"errors":[{"code":"NoRpCsv","message":"ZIPファイル内に RP.csv が見つかりませんでした。"}]})";
        // At 48 bytes the code is complete, but the cut falls inside the message, after two of the
        // three UTF-8 bytes of its fifth character. Even a fully received NoRpCsv is not taken
        // from a cut body.
        const auto noRpCsvCut = cut(noRpCsv, 48);
        QTest::newRow("another code, cut")
            << bad << 400 << noRpCsvCut.first << false << noRpCsvCut.second << other << QStringList() << qint64{0};
    }

    void fromFailure()
    {
        // Each QFETCH name and type must match a column added in fromFailure_data().
        QFETCH(TransportErrorKind, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, parsed);
        QFETCH(ReplyLimits, limits);
        QFETCH(UploadErrorType, type);
        QFETCH(QStringList, messages);
        QFETCH(qint64, count);

        // Stays empty for a row without a body, which stands for a failure where no answer came.
        std::optional<TransportReply> reply;
        if (!body.isEmpty()) {
            reply = TransportReply{.statusCode = status, .body = body};
            reply->headers.set("content-type", body.startsWith('{') ? "application/json" : "text/plain");
            if (parsed) {
                // The body then holds a decoded JSON value instead of bytes, the other form
                // UploadError has to accept.
                reply->body = QJsonValue(QJsonDocument::fromJson(body).object());
            }
        }
        // Held by a shared pointer because UploadError::read() takes one, while the constructor
        // reads the same error through a reference.
        const auto error = std::make_shared<const TransportError>(kind, reply);
        const UploadError read(*error, limits);
        QCOMPARE(read.type, type);
        QCOMPARE(read.messages, messages);
        QCOMPARE(read.amountOfErrors, count);
        // The same on a worker, as the dialog reads a long one.
        const UploadError readLater = awaitTask(UploadError::read(error, limits));
        QCOMPARE(readLater.type, type);
        QCOMPARE(readLater.messages, messages);
        QCOMPARE(readLater.amountOfErrors, count);
    }

    void ofKind()
    {
        // An error can also be made from a type alone, with no reply behind it; it then has no
        // messages and a count of 0.
        const UploadError tooLarge(UploadErrorType::uploadFileTooLarge);
        QCOMPARE(tooLarge.type, UploadErrorType::uploadFileTooLarge);
        QVERIFY(tooLarge.messages.isEmpty());
        QCOMPARE(tooLarge.amountOfErrors, qint64{0});
        // A default-made error is otherError, the same type that unknown codes and unreadable
        // replies give.
        QCOMPARE(UploadError().type, UploadErrorType::otherError);
    }
};

QTEST_GUILESS_MAIN(UploadRecordsTest)
#include "tst_upload_records.moc"
