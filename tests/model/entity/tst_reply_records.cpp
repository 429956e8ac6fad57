/*
 * Checks how the small reply records are read from JSON, written back in a fixed key order,
 * compared, hashed and turned into text. Qt Test runs the private slots in the order they are
 * declared and calls a slot ending in _data before its namesake, to build that test's table. JSON
 * literals go through object() and then fromJson<T>(), which reports a missing or mistyped
 * required key by throwing JsonTypeError. The tests share no state, so each can run alone.
 */
#include <QJsonDocument>
#include <QTest>

#include "model/entity/api_adress_syncurl.h"
#include "model/entity/api_bulk_delete_rendezvous_points_result.h"
#include "model/entity/api_process_result.h"
#include "model/entity/app_version.h"
#include "model/entity/file_detail.h"
#include "model/entity/file_ids.h"
#include "model/entity/fire_headquarters.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error. In a test that expects a throw, a mistyped literal would therefore look like a reply with
// its keys missing.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class ReplyRecordsTest final : public QObject
{
    Q_OBJECT

private slots:
    void fileDetailKeysMayBeMissing();
    void fileDetailWritesThreeKeys();
    void versionReply();
    void versionReplyWithoutMustUpdate();
    void incompleteRepliesFail_data();
    void incompleteRepliesFail();
    void bulkDeleteTruncatesIds();
    void fileIdsOrderMatters();
    void textForms();
};

void ReplyRecordsTest::fileDetailKeysMayBeMissing()
{
    const auto file = fromJson<FileDetail>(object(R"({"fileId": "a"})"));
    QCOMPARE(file.fileId, std::optional(u"a"_s));
    QVERIFY(!file.url);
    QVERIFY(!file.fileName);
    // An optional key may be absent, but if it is present it must have the right type: the number
    // 3 is rejected, not read as "no name".
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<FileDetail>(object(R"({"fileName": 3})")));
}

void ReplyRecordsTest::fileDetailWritesThreeKeys()
{
    const FileDetail file{.fileId = u"f1"_s, .fileName = u"地図.pdf"_s};
    QCOMPARE(encodeOrdered(toJsonFields(file)), R"({"fileId":"f1","url":null,"fileName":"地図.pdf"})"_ba);
}

void ReplyRecordsTest::versionReply()
{
    // Written out with escapes: moc reads the "//" of a URL inside a raw string as a comment.
    const QByteArray json = "{\"version\":\"1.3.1\",\"mustUpdate\":true,\"appDownloadUrl\":\"https://h.test/a.zip\"}";
    const auto version = fromJson<AppVersion>(object(json));
    QCOMPARE(version,
             (AppVersion{.version = u"1.3.1"_s, .mustUpdate = true, .appDownloadUrl = u"https://h.test/a.zip"_s}));
    // Writing the record must give back the very bytes it was read from, so the literal has no
    // spaces and lists its keys in the record's own order.
    QCOMPARE(encodeOrdered(toJsonFields(version)), json);
}

void ReplyRecordsTest::versionReplyWithoutMustUpdate()
{
    const auto version = fromJson<AppVersion>(object(R"({"version": "1.3.1", "appDownloadUrl": "u"})"));
    // A missing mustUpdate stays distinct from an explicit false; the caller chooses the fallback
    // through value_or().
    QVERIFY(!version.mustUpdate);
    QCOMPARE(version.mustUpdate.value_or(false), false);
}

void ReplyRecordsTest::incompleteRepliesFail_data()
{
    // The type travels as text because a template argument cannot come from a table at run time. A
    // row with a new type name also needs a branch in incompleteRepliesFail(), or it ends in
    // QFAIL.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("version without appDownloadUrl") << u"AppVersion"_s << R"({"version": "1", "mustUpdate": false})"_ba;
    QTest::newRow("version with null version") << u"AppVersion"_s << R"({"version": null, "appDownloadUrl": "u"})"_ba;
    QTest::newRow("mustUpdate as text") << u"AppVersion"_s
                                        << R"({"version": "1", "mustUpdate": "true", "appDownloadUrl": "u"})"_ba;
    QTest::newRow("success missing") << u"ApiProcessResult"_s << R"({})"_ba;
    // No conversion from number to bool: 1 is refused, not taken as true.
    QTest::newRow("success as number") << u"ApiProcessResult"_s << R"({"success": 1})"_ba;
    // An empty list is a valid value, so success passes here and the absent failure alone causes
    // the throw.
    QTest::newRow("failure missing") << u"ApiBulkDeleteRendezvousPointsResult"_s << R"({"success": []})"_ba;
    QTest::newRow("id as text") << u"ApiBulkDeleteRendezvousPointsResult"_s
                                << R"({"success": ["1"], "failure": []})"_ba;
    QTest::newRow("fileType null") << u"FileIds"_s << R"({"fileType": null, "fileIds": []})"_ba;
    QTest::newRow("file id as number") << u"FileIds"_s << R"({"fileType": 0, "fileIds": [5]})"_ba;
    QTest::newRow("headquarters list null") << u"FireHeadquarters"_s << R"({"fireHeadquartersList": null})"_ba;
    QTest::newRow("url list as text") << u"ApiAdressSyncurl"_s << R"({"urlList": "a.zip"})"_ba;
}

void ReplyRecordsTest::incompleteRepliesFail()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    const QJsonObject reply = object(json);
    if (type == u"AppVersion") {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<AppVersion>(reply));
    } else if (type == u"ApiProcessResult") {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiProcessResult>(reply));
    } else if (type == u"ApiBulkDeleteRendezvousPointsResult") {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiBulkDeleteRendezvousPointsResult>(reply));
    } else if (type == u"FileIds") {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<FileIds>(reply));
    } else if (type == u"FireHeadquarters") {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<FireHeadquarters>(reply));
    } else if (type == u"ApiAdressSyncurl") {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)fromJson<ApiAdressSyncurl>(reply));
    } else {
        QFAIL("unknown type in table");
    }
}

void ReplyRecordsTest::bulkDeleteTruncatesIds()
{
    // An id written as 2.0 is accepted and becomes the integer 2.
    const auto result =
        fromJson<ApiBulkDeleteRendezvousPointsResult>(object(R"({"success": [1, 2.0], "failure": []})"));
    QCOMPARE(result.success.list(), (QList<qint64>{1, 2}));
    QVERIFY(result.failure.isEmpty());
    // failure is left out of the expected value, so its default must equal the empty list that was
    // read.
    QCOMPARE(result, (ApiBulkDeleteRendezvousPointsResult{.success = {1, 2}}));
}

void ReplyRecordsTest::fileIdsOrderMatters()
{
    const FileIds ab{.fileType = 1, .fileIds = {u"a"_s, u"b"_s}};
    const FileIds ba{.fileType = 1, .fileIds = {u"b"_s, u"a"_s}};
    QVERIFY(ab != ba);
    // The fraction is cut off, not rounded: 1.7 gives 1, where rounding would give 2 and break the
    // equality.
    QCOMPARE(ab, fromJson<FileIds>(object(R"({"fileType": 1.7, "fileIds": ["a", "b"]})")));
    // Equal records must hash alike under the same seed, even when one of them has been through
    // JSON and back.
    QCOMPARE(qHash(ab, 0), qHash(fromJson<FileIds>(toJson(ab)), 0));
}

void ReplyRecordsTest::textForms()
{
    QCOMPARE(toString(FileIds{.fileType = 2, .fileIds = {u"x"_s, u"y"_s}}), u"FileIds(fileType: 2, fileIds: [x, y])"_s);
    QCOMPARE(toString(ApiProcessResult{.success = true}), u"ApiProcessResult(success: true)"_s);
    QCOMPARE(toString(FireHeadquarters{}), u"FireHeadquarters(fireHeadquartersList: [])"_s);
    QCOMPARE(toString(ApiAdressSyncurl{.urlList = {u"a.zip"_s, u"b.zip"_s}}),
             u"ApiAdressSyncurl(urlList: [a.zip, b.zip])"_s);
    // An unset optional prints as null, while an empty string prints as nothing, which leaves the
    // space before the closing bracket.
    QCOMPARE(toString(AppVersion{.version = u"1"_s}), u"AppVersion(version: 1, mustUpdate: null, appDownloadUrl: )"_s);
}

} // namespace hv

// Runs under QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(hv::ReplyRecordsTest)
#include "tst_reply_records.moc"
