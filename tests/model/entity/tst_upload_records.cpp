#include <QJsonDocument>
#include <QTest>

#include "model/api/upload_error.h"
#include "model/entity/upload_error_result_entities.h"
#include "model/entity/upload_result_entity.h"
#include "platform/http/transport_error.h"
#include "support/json_fixture.h"

using namespace Qt::StringLiterals;
using namespace hv;
using hv::test::jsonObject;

Q_DECLARE_METATYPE(hv::UploadErrorType)
Q_DECLARE_METATYPE(hv::TransportErrorKind)

namespace {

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
        const auto data = fromJson<ApiUploadErrorResultEntities>(jsonObject(kDataError)).errors.at(0).additionalInfo;
        QVERIFY(data);
        QCOMPARE(data->dataErrors.at(0).buildErrorColumns(), u"3行目 GPS番号, RP名称"_s);
        QCOMPARE(data->dataErrors.at(1).buildErrorColumns(), u"5行目 "_s);
        QCOMPARE(data->buildErrorMessages(), (QStringList{u"3行目 GPS番号, RP名称"_s, u"5行目 "_s}));
    }

    void resultRows()
    {
        const UploadResultEntity row{.csvRowNumber = 2};
        QCOMPARE(encodeOrdered(toJsonFields(row)),
                 R"({"csvRowNumber":2,"referenceFileIds":[],"vicinityPhotoFileIds":[]})"_ba);
        const auto reply = fromJson<ApiUploadResultEntities>(jsonObject(R"({"uploadResults": [
            {"csvRowNumber": 1, "referenceFileIds": ["f1"], "vicinityPhotoFileIds": []}]})"));
        QCOMPARE(reply.uploadResults.at(0).referenceFileIds.list(), QList{u"f1"_s});
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 (void)fromJson<ApiUploadResultEntities>(jsonObject(R"({"uploadResults": [
            {"csvRowNumber": 1, "referenceFileIds": []}]})")));
    }

    void fromFailure_data()
    {
        QTest::addColumn<TransportErrorKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: no reply; not JSON: kept as text
        QTest::addColumn<UploadErrorType>("type");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<qint64>("count");
        const auto bad = TransportErrorKind::badResponse;
        const auto other = UploadErrorType::otherError;
        QTest::newRow("data error") << bad << 400 << kDataError << UploadErrorType::dataError
                                    << QStringList{u"3行目 GPS番号, RP名称"_s, u"5行目 "_s} << qint64{12};
        QTest::newRow("first error decides")
            << bad << 400
            << R"({"errors": [{"code": "NoRpCsv", "message": "m"}, {"code": "DataError", "message": "m"}]})"_ba
            << UploadErrorType::noRpCsv << QStringList() << qint64{0};
        QTest::newRow("data error without info")
            << bad << 400 << R"({"errors": [{"code": "DataError", "message": "m"}]})"_ba << UploadErrorType::dataError
            << QStringList() << qint64{0};
        QTest::newRow("body not JSON") << bad << 400 << "Bad Request"_ba << other << QStringList() << qint64{0};
        QTest::newRow("no errors") << bad << 400 << R"({"errors": []})"_ba << other << QStringList() << qint64{0};
        QTest::newRow("first error without message")
            << bad << 400 << R"({"errors": [{"code": "NoRpCsv"}]})"_ba << other << QStringList() << qint64{0};
        QTest::newRow("401") << bad << 401 << kDataError << other << QStringList() << qint64{0};
        QTest::newRow("500") << bad << 500 << kDataError << other << QStringList() << qint64{0};
        QTest::newRow("receive time-out")
            << TransportErrorKind::receiveTimeout << 0 << QByteArray() << other << QStringList() << qint64{0};
    }

    void fromFailure()
    {
        QFETCH(TransportErrorKind, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(UploadErrorType, type);
        QFETCH(QStringList, messages);
        QFETCH(qint64, count);

        std::optional<TransportReply> reply;
        if (!body.isEmpty()) {
            reply = TransportReply{.statusCode = status};
            const QJsonDocument json = QJsonDocument::fromJson(body);
            if (json.isObject()) {
                reply->body = QJsonValue(json.object());
            } else {
                reply->body = QString::fromUtf8(body);
            }
        }
        const UploadError error(TransportError(kind, reply));
        QCOMPARE(error.type, type);
        QCOMPARE(error.messages, messages);
        QCOMPARE(error.amountOfErrors, count);
    }

    void ofKind()
    {
        const UploadError tooLarge(UploadErrorType::uploadFileTooLarge);
        QCOMPARE(tooLarge.type, UploadErrorType::uploadFileTooLarge);
        QVERIFY(tooLarge.messages.isEmpty());
        QCOMPARE(tooLarge.amountOfErrors, qint64{0});
        QCOMPARE(UploadError().type, UploadErrorType::otherError);
    }
};

QTEST_GUILESS_MAIN(UploadRecordsTest)
#include "tst_upload_records.moc"
