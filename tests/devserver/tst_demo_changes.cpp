// POST /_dev/changes against the change lists: puts and deletes of every kind show up in the next change
// list since the earlier latestUpdatedAt and in no later one, attachments change with their owners and are
// served, generated blocks page in 5,000s and reach the archive; and the benchmark switches
// (rendezvous points without files, generated changed blocks).
#include <QBuffer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "block_rows.h"
#include "dev_server.h"
#include "platform/http/http_client.h"
#include "platform/http/request_builder.h"
#include "support/http_test_helpers.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// Sent as the limit of block list requests. The page sizes the tests expect follow from it: 12000
// blocks come as 5000, 5000 and 2000.
constexpr qint64 kBlockPage = 5000;
// The demo blocks: 18 town2s of the plain-coded towns and 2 of the letter-coded one, three blocks each, and
// two each under the address search's two special town2s.
constexpr qint64 kDemoBlocks = 64;

// Ties an operation's kind to the path that lists its changes. The kind is also the name of the
// array in the reply that holds the records. The order of the entries below matters: tests take
// the rendezvous points as at(0), the cautions as at(1) and the blocks as last(), and changedKinds
// answers in that order.
struct ChangeListPath {
    QString kind;
    QString path;
};

// Every kind /_dev/changes writes with a change list of its own.
const QList<ChangeListPath> kChangeLists{
    {u"rendezvousPoints"_s, u"/heli/api/v1/rendezvous-points/diff"_s},
    {u"cautions"_s, u"/heli/api/v1/cautions/diff"_s},
    {u"locations"_s, u"/heli/api/v1/locations/diff"_s},
    {u"locationGroups"_s, u"/heli/api/v1/location-groups/diff"_s},
    {u"flightMemos"_s, u"/heli/api/v1/flight-memos/diff"_s},
    {u"prefectures"_s, u"/heli/api/v1/prefectures/diff"_s},
    {u"cities"_s, u"/heli/api/v1/cities/diff"_s},
    {u"town1s"_s, u"/heli/api/v1/town1s/diff"_s},
    {u"town2s"_s, u"/heli/api/v1/town2s/diff"_s},
    {u"block1s"_s, u"/heli/api/v2/block1s/diff"_s},
};

// Gives the record member that holds the id for a kind, or an empty string for a kind not in the
// table. A kind that gets a row in changeListCarriesPutsAndDeletes needs an entry here as well as
// in kChangeLists.
QString idKeyOf(const QString &kind)
{
    static const QHash<QString, QString> keys{
        {u"rendezvousPoints"_s, u"rendezvousPointId"_s},
        {u"cautions"_s, u"cautionId"_s},
        {u"locations"_s, u"locationId"_s},
        {u"locationGroups"_s, u"locationGroupId"_s},
        {u"flightMemos"_s, u"flightMemoId"_s},
        {u"prefectures"_s, u"prefectureCode"_s},
        {u"cities"_s, u"cityCode"_s},
        {u"town1s"_s, u"town1Code"_s},
        {u"town2s"_s, u"town2Code"_s},
        {u"block1s"_s, u"block1Code"_s},
    };
    return keys.value(kind);
}

// Text that does not parse gives an empty array rather than a failure, so a typing error in a row
// shows up only in the comparisons that use it.
QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// Turns ids into sorted text, so numbered and coded kinds compare alike and the order of the list
// does not matter. The sort is by text, so 31 comes before 5; that is harmless as long as both
// sides of a comparison pass through here.
QStringList texts(const QJsonArray &values)
{
    QStringList list;
    for (const QJsonValue &value : values) {
        list << (value.isDouble() ? QString::number(value.toInteger()) : value.toString());
    }
    list.sort();
    return list;
}

// A record without the key still adds an entry, an empty text, so it cannot drop out of a
// comparison unnoticed.
QStringList idsOf(const QJsonArray &records, const QString &idKey)
{
    QJsonArray ids;
    for (const QJsonValue &record : records) {
        ids.append(record[idKey]);
    }
    return texts(ids);
}

// Returns the first match, or an empty object when there is none, which callers can test with
// isEmpty. The comparison respects JSON types: the number 3 does not match the text "3".
QJsonObject recordWith(const QJsonArray &records, const QString &key, const QJsonValue &value)
{
    for (const QJsonValue &record : records) {
        if (record[key] == value) {
            return record.toObject();
        }
    }
    return {};
}

} // namespace

// Runs a dev server inside the test process and talks to it over HTTP. Most tests follow one
// pattern: note the latestUpdatedAt of the lists, post operations with change, then ask the lists
// since the noted time. The noting has to come first, or the change would already lie behind the
// time asked for.
class TestDemoChanges final : public QObject
{
    Q_OBJECT

private:
    // Declared before the client, so that on destruction the client goes first and the server it
    // talks to after it.
    std::unique_ptr<dev::DevServer> _server;
    // Bound to the origin of one server, so it is made anew whenever the server is.
    std::unique_ptr<HttpClient> _gateway;
    QByteArray _token;

    // Replaces the running server and its client, and with them all changes made so far. init
    // calls it before each test, and a test that needs other options calls it again. On failure it
    // returns false and leaves no client, so callers must wrap it in QVERIFY.
    bool startServer(const dev::DevServerOptions &options)
    {
        // The old client goes before the server it is connected to is replaced.
        _gateway.reset();
        _server = std::make_unique<dev::DevServer>();
        if (!_server->start(options)) {
            return false;
        }
        // The origin can be read only after start, since the tests ask for port 0 and so have no
        // fixed port to name.
        _gateway = std::make_unique<HttpClient>(ClientOptions{_server->gatewayOrigin().toString(), {}, {}, {}});
        _token = _server->issueToken();
        return true;
    }

    // Adds the bearer token of the current server. The posts to /_dev/changes are built without
    // this helper and carry no token.
    HttpRequest gatewayRequest(const QString &path, OrderedParams query = {})
    {
        return {.path = path, .query = std::move(query), .headers = {{"authorization", "Bearer " + _token}}};
    }

    // A change list, whole or since a change time; the block list's page as asked.
    QJsonObject changeList(const QString &path, const QString &since = {}, qint64 page = 1)
    {
        OrderedParams query;
        // Without a time the parameter is left out altogether, which asks for the whole list.
        if (!since.isEmpty()) {
            query.add(u"updatedAt"_s, since);
        }
        // Only the block list is asked by page; for other paths the page argument has no effect.
        if (path.contains(u"block1s"_s)) {
            query.add(u"page"_s, page).add(u"limit"_s, kBlockPage);
        }
        // A body that is not a JSON object comes back as an empty object, so a failed request
        // shows up as missing members in the caller's checks.
        return QJsonDocument::fromJson(awaitTask(_gateway->exchange(gatewayRequest(path, query)), kTaskLimit).body)
            .object();
    }

    // Uses just the path of the URL and sends it to the current gateway, so it takes both the full
    // URLs found in records and a bare path, as archiveRows passes.
    QByteArray download(const QString &url)
    {
        return awaitTask(_gateway->exchange(gatewayRequest(QUrl(url).path())), kTaskLimit).body;
    }

    // Takes one operation as an object or several as an array, and posts it in the same form. The
    // reply's results stand in the order of the operations, so results[0] belongs to the first.
    // For requests meant to fail, use refusedChange.
    QJsonObject change(const QJsonValue &operations)
    {
        const QByteArray body = operations.isArray() ? QJsonDocument(operations.toArray()).toJson()
                                                     : QJsonDocument(operations.toObject()).toJson();
        const RawReply reply = awaitTask(
            _gateway->exchange({.method = "POST", .path = u"/_dev/changes"_s, .body = HttpBody::jsonBytes(body)}),
            kTaskLimit);
        return QJsonDocument::fromJson(reply.body).object();
    }

    // Takes raw bytes rather than JSON values, so that a body that does not parse can be sent too.
    // The caller has to check that there is an error before reading it.
    std::optional<TransportError> refusedChange(const QByteArray &body)
    {
        return failureOf(
            _gateway->exchange({.method = "POST", .path = u"/_dev/changes"_s, .body = HttpBody::jsonBytes(body)}));
    }

    // The latestUpdatedAt of the change lists of the kinds, by kind; of every list without kinds.
    QHash<QString, QString> latestOf(const QStringList &kinds = {})
    {
        // Fetches the lists whole, as no time is given, and keeps just their change times. The
        // result serves as the starting point for changedKinds, which looks only at the kinds it
        // holds.
        QHash<QString, QString> latest;
        for (const ChangeListPath &list : kChangeLists) {
            if (kinds.isEmpty() || kinds.contains(list.kind)) {
                latest.insert(list.kind, changeList(list.path).value(u"latestUpdatedAt"_s).toString());
            }
        }
        return latest;
    }

    // Of the kinds in `since`, those whose change list since the time carries any record or deletion.
    QStringList changedKinds(const QHash<QString, QString> &since)
    {
        // The kinds come out in the order of kChangeLists, not of the operations, so expected
        // lists must be written that way. For blocks the first page is enough, since the question
        // is only whether there is anything at all.
        QStringList kinds;
        for (const ChangeListPath &list : kChangeLists) {
            if (!since.contains(list.kind)) {
                continue;
            }
            const QJsonObject reply = changeList(list.path, since.value(list.kind));
            if (!reply.value(list.kind).toArray().isEmpty() || !reply.value(u"deletedIds"_s).toArray().isEmpty()) {
                kinds << list.kind;
            }
        }
        return kinds;
    }

    // Collects the data rows of all entries in the block archive. An archive that does not open
    // gives an empty list and an entry that does not open is skipped, so either shows up as a
    // wrong row count in the tests.
    QList<QByteArray> archiveRows()
    {
        // The buffer works on this array and the zip on the buffer, without copies, so the three
        // must be declared in this order and live until the last entry is read.
        QByteArray archive = download(u"/heli/api/v1/files/block1s_archive.zip"_s);
        QBuffer buffer(&archive);
        QuaZip zip(&buffer);
        QList<QByteArray> rows;
        if (!zip.open(QuaZip::mdUnzip)) {
            return rows;
        }
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile entry(&zip);
            if (entry.open(QIODevice::ReadOnly)) {
                // Trimming removes the final line break, which would otherwise count as one more,
                // empty row. The first line is then dropped, as it is not a block.
                QList<QByteArray> lines = entry.readAll().trimmed().split('\n');
                rows += lines.mid(1);
            }
        }
        return rows;
    }

private slots:
    // A new server for every test and data row, so no change carries over and ids are predictable:
    // with 30 points, the next one added is number 31.
    void init() { QVERIFY(startServer({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 30})); }
    void cleanup()
    {
        _gateway.reset();
        _server.reset();
    }

    void changeListCarriesPutsAndDeletes_data()
    {
        // In each row the first record changes one that exists and the second adds one. The ids in
        // putIds must stand in the order of the records, because the test pairs them by index, and
        // the deleted id must be neither of them.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonArray>("records");
        QTest::addColumn<QJsonArray>("putIds"); // a changed record, then an added one
        QTest::addColumn<QJsonArray>("deletedIds");

        // The second record names no id, so the server numbers it: 31 after the 30 points that
        // init asks for.
        QTest::newRow("rendezvous points")
            << u"rendezvousPoints"_s << jsonArray(R"([{"rendezvousPointId": 3, "rendezvousPointName": "改名した地点"},
                             {"rendezvousPointName": "新しい地点", "gpsNumber": "GPS900001"}])")
            << jsonArray("[3, 31]") << jsonArray("[5]");
        QTest::newRow("cautions") << u"cautions"_s << jsonArray(R"([{"cautionId": 1, "remarks": "変更した"},
                                                   {"cautionName": "新しい注意", "latitude": 35.7}])")
                                  << jsonArray("[1, 4]") << jsonArray("[2]");
        QTest::newRow("bases") << u"locations"_s << jsonArray(R"([{"locationId": 2, "flightSpeed": 240},
                                                {"locationName": "新拠点", "prefectureCode": "13"}])")
                               << jsonArray("[2, 7]") << jsonArray("[5]");
        QTest::newRow("location groups") << u"locationGroups"_s
                                         << jsonArray(R"([{"locationGroupId": 2, "locationGroupName": "埼玉連携（改）"},
                             {"locationGroupName": "新グループ", "locationIds": [1, 2]}])")
                                         << jsonArray("[2, 5]") << jsonArray("[3]");
        QTest::newRow("flight memos") << u"flightMemos"_s << jsonArray(R"([{"flightMemoId": 1, "remarks": "変更した"},
                                                       {"remarks": "新しいメモ"}])")
                                      << jsonArray("[1, 5]") << jsonArray("[2]");
        // From here on records are known by codes, which are text, so an added record has to bring
        // its own code instead of being numbered.
        QTest::newRow("prefectures") << u"prefectures"_s
                                     << jsonArray(R"([{"prefectureCode": "13", "prefectureName": "東京都（改）"},
                                                      {"prefectureCode": "47", "prefectureName": "沖縄県"}])")
                                     << jsonArray(R"(["13", "47"])") << jsonArray(R"(["19"])");
        // The codes are in the order of the records, not sorted: the reply to the change is
        // compared in order, while the list is compared through texts.
        QTest::newRow("cities") << u"cities"_s << jsonArray(R"([{"cityCode": "13229", "cityName": "西東京市（改）"},
                                                 {"cityCode": "13202", "prefectureCode": "13", "cityName": "立川市"}])")
                                << jsonArray(R"(["13229", "13202"])") << jsonArray(R"(["11201"])");
        QTest::newRow("town1s") << u"town1s"_s << jsonArray(R"([{"town1Code": "13201A12", "town1Name": "旭町（改）"},
                                                 {"town1Code": "13201B07", "cityCode": "13201", "town1Name": "新町"}])")
                                << jsonArray(R"(["13201A12", "13201B07"])") << jsonArray(R"(["13229003"])");
        // The added town2 has no name, so a put of a new record must also work with the codes
        // alone.
        QTest::newRow("town2s") << u"town2s"_s << jsonArray(R"([{"town2Code": "13201A12B01", "town2Name": "旭町二丁目"},
                                                 {"town2Code": "13201A12C02", "town1Code": "13201A12"}])")
                                << jsonArray(R"(["13201A12B01", "13201A12C02"])") << jsonArray(R"(["13201001001"])");
        // A block code starts with the code of its town2: 13201A12B01Z0004 is 13201A12B01 followed
        // by Z0004.
        QTest::newRow("blocks") << u"block1s"_s
                                << jsonArray(R"([{"block1Code": "13201A12B01A0003", "block1Name": "三番"},
                                                 {"block1Code": "13201A12B01Z0004", "town2Code": "13201A12B01",
                                                  "block1Name": "4番", "latitude": 35.69, "longitude": 139.31}])")
                                << jsonArray(R"(["13201A12B01A0003", "13201A12B01Z0004"])")
                                << jsonArray(R"(["1120100100100001"])");
    }
    void changeListCarriesPutsAndDeletes()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonArray, records);
        QFETCH(QJsonArray, putIds);
        QFETCH(QJsonArray, deletedIds);
        // The result is used without a check for the end, so each row's kind must be one of
        // kChangeLists.
        const QString path = std::find_if(kChangeLists.begin(), kChangeLists.end(), [&kind](const auto &list) {
                                 return list.kind == kind;
                             })->path;
        const QString idKey = idKeyOf(kind);
        // Taken before the change, to compare later with what the put left out. If it is empty,
        // the row's first id does not name an existing record and the row would not test a change
        // at all.
        const QJsonObject original = recordWith(changeList(path).value(kind).toArray(), idKey, putIds.at(0));
        QVERIFY(!original.isEmpty());
        // Notes the times of all the lists, not just this one, so that a change leaking into
        // another kind is found below.
        const QHash<QString, QString> before = latestOf();
        const QJsonObject applied =
            change(QJsonArray{QJsonObject{{u"kind"_s, kind}, {u"op"_s, u"put"_s}, {u"records"_s, records}},
                              QJsonObject{{u"kind"_s, kind}, {u"op"_s, u"delete"_s}, {u"ids"_s, deletedIds}}});
        const QJsonArray results = applied.value(u"results"_s).toArray();
        QCOMPARE(results.size(), 2);
        // Compared in order and with their types: a numbered kind must answer with numbers and a
        // coded one with text.
        QCOMPARE(results.at(0)[u"ids"].toArray(), putIds);
        QCOMPARE(results.at(1)[u"ids"].toArray(), deletedIds);

        const QJsonObject since = changeList(path, before.value(kind));
        const QJsonArray listed = since.value(kind).toArray();
        QCOMPARE(idsOf(listed, idKey), texts(putIds));
        QCOMPARE(texts(since.value(u"deletedIds"_s).toArray()), texts(deletedIds));
        // The reply's change time is the list's: a test can ask since it.
        QCOMPARE(since.value(u"latestUpdatedAt"_s), applied.value(u"latestUpdatedAt"_s));
        // What was put must be listed as given, member by member. Members the server adds on its
        // own are not looked at here.
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QJsonObject given = records.at(i).toObject();
            const QJsonObject record = recordWith(listed, idKey, putIds.at(i));
            for (auto it = given.begin(); it != given.end(); ++it) {
                // The group list shows its bases in full in place of their ids.
                if (it.key() != u"locationIds") {
                    QVERIFY2(record.value(it.key()) == it.value(), qPrintable(kind + u' ' + it.key()));
                }
            }
        }
        // The changed record keeps what the put left out.
        const QJsonObject changed = recordWith(listed, idKey, putIds.at(0));
        // A put that gives only some members neither removes the others nor adds new ones.
        QCOMPARE(changed.keys(), original.keys());
        for (const QString &key : original.keys()) {
            if (!records.at(0).toObject().contains(key)) {
                QVERIFY2(changed.value(key) == original.value(key), qPrintable(key));
            }
        }

        // No other list may move. Deleting prefecture 19, for example, must not show up as a
        // change in the cities.
        QCOMPARE(changedKinds(before), QStringList{kind});
        // Asking since the list's own latest time must return nothing: a record changed at exactly
        // that time is not sent again.
        const QJsonObject later = changeList(path, since.value(u"latestUpdatedAt"_s).toString());
        QCOMPARE(later.value(kind).toArray(), QJsonArray());
        QCOMPARE(later.value(u"deletedIds"_s).toArray(), QJsonArray());
    }

    // A photo added, and taken off again with a rename: each time the owner is in the next change list with
    // its files as they are now, and the new file's URL serves the bytes given, or a generated file.
    void attachmentsChangeWithTheirOwner()
    {
        const QHash<QString, QString> before = latestOf();
        // The bytes need not be a real picture, as the test only asks for them back unchanged.
        // They hold no zero byte, where this constructor would stop reading.
        const QByteArray photo("\x89PNG\r\n\x1a\nfresh photo");
        // The photo brings its content as base64; the PDF has none, so the server has to generate
        // one. Neither kind has a change list of its own, which is why the change must appear at
        // the owner.
        change(QJsonArray{
            QJsonObject{{u"kind"_s, u"rendezvousPointImages"_s},
                        {u"op"_s, u"put"_s},
                        {u"records"_s, QJsonArray{QJsonObject{{u"ownerId"_s, 3},
                                                              {u"fileId"_s, u"rp3-new"_s},
                                                              {u"fileName"_s, u"新しい写真.png"_s},
                                                              {u"base64"_s, QString::fromLatin1(photo.toBase64())}}}}},
            QJsonObject{
                {u"kind"_s, u"cautionFiles"_s},
                {u"op"_s, u"put"_s},
                {u"records"_s, QJsonArray{QJsonObject{
                                   {u"ownerId"_s, 1}, {u"fileId"_s, u"c1-new"_s}, {u"fileName"_s, u"資料2.pdf"_s}}}}}});
        QCOMPARE(changedKinds(before), (QStringList{u"rendezvousPoints"_s, u"cautions"_s}));

        const QJsonObject points = changeList(kChangeLists.at(0).path, before.value(u"rendezvousPoints"_s));
        QCOMPARE(points.value(u"rendezvousPoints"_s).toArray().size(), 1);
        const QJsonObject point = points.value(u"rendezvousPoints"_s).toArray().at(0).toObject();
        QCOMPARE(point.value(u"rendezvousPointId"_s).toInteger(), 3);
        const QJsonObject added = recordWith(point.value(u"vicinityPhotoFiles"_s).toArray(), u"fileId"_s, u"rp3-new"_s);
        QCOMPARE(added.value(u"fileName"_s), u"新しい写真.png"_s);
        // The content is for the download only and must not travel in the list.
        QVERIFY(!added.contains(u"base64"_s));
        QCOMPARE(download(added.value(u"url"_s).toString()), photo);

        const QJsonArray cautions =
            changeList(kChangeLists.at(1).path, before.value(u"cautions"_s)).value(u"cautions"_s).toArray();
        QCOMPARE(idsOf(cautions, u"cautionId"_s), QStringList{u"1"_s});
        const QJsonArray references = cautions.at(0)[u"cautionReferenceFiles"].toArray();
        QCOMPARE(references.size(), 2); // the demo one and the new one
        // The download name is the file id with the extension of the file name: c1-new and 資料2.pdf
        // give c1-new.pdf.
        const QString url = recordWith(references, u"fileId"_s, u"c1-new"_s).value(u"url"_s).toString();
        QVERIFY2(url.endsWith(u"/heli/api/v1/files/c1-new.pdf"_s), qPrintable(url));
        QVERIFY(download(url).startsWith("%PDF-"));

        // The photos expected once the new one is gone. Dropping the last entry gives them only
        // because a new file goes to the end.
        QJsonArray photosBefore = point.value(u"vicinityPhotoFiles"_s).toArray();
        photosBefore.removeLast(); // the new one is appended
        // The second round is asked from here, so the point can be listed again only because of
        // the deletion and the rename.
        const QString afterAdd = points.value(u"latestUpdatedAt"_s).toString();
        change(QJsonArray{QJsonObject{{u"kind"_s, u"rendezvousPointImages"_s},
                                      {u"op"_s, u"delete"_s},
                                      {u"ids"_s, QJsonArray{u"rp3-new"_s}}},
                          QJsonObject{{u"kind"_s, u"rendezvousPoints"_s},
                                      {u"op"_s, u"put"_s},
                                      {u"records"_s, QJsonArray{QJsonObject{{u"rendezvousPointId"_s, 3},
                                                                            {u"rendezvousPointName"_s, u"改名"_s}}}}}});
        const QJsonObject renamed = changeList(kChangeLists.at(0).path, afterAdd);
        // Both operations touch point 3, yet it is listed once, with the effect of both.
        QCOMPARE(renamed.value(u"rendezvousPoints"_s).toArray().size(), 1);
        const QJsonObject now = renamed.value(u"rendezvousPoints"_s).toArray().at(0).toObject();
        QCOMPARE(now.value(u"rendezvousPointName"_s), u"改名"_s);
        QCOMPARE(now.value(u"vicinityPhotoFiles"_s).toArray(), photosBefore);
        // Deleting a photo changes its owner but deletes no point.
        QCOMPARE(renamed.value(u"deletedIds"_s).toArray(), QJsonArray());
    }

    // A refused operation is left out whole, with its index; those before it stay applied.
    void refusesOperationsThatCannotApply_data()
    {
        // The operation is the index the error must name, counted from 0, or -1 where the body
        // does not parse and there is no operation to point at.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("operation");

        QTest::newRow("not JSON") << QByteArray("kind=cautions") << -1;
        QTest::newRow("unknown kind") << QByteArray(R"({"kind": "users", "op": "delete", "ids": ["demo-cs"]})") << 0;
        QTest::newRow("unknown op") << QByteArray(R"({"kind": "cautions", "op": "patch", "records": []})") << 0;
        QTest::newRow("generate other than blocks")
            << QByteArray(R"({"kind": "cautions", "op": "generate", "count": 3})") << 0;
        // Caution 1 exists and 99 does not. The test then finds no change, so 1 must not have been
        // deleted either.
        QTest::newRow("delete of an unknown id")
            << QByteArray(R"({"kind": "cautions", "op": "delete", "ids": [1, 99]})") << 0;
        QTest::newRow("delete listing an id twice")
            << QByteArray(R"({"kind": "cautions", "op": "delete", "ids": [1, 1]})") << 0;
        // The first record is good and the second is not, which must refuse the whole operation,
        // including the first.
        QTest::newRow("id as text for a numbered kind")
            << QByteArray(R"({"kind": "cautions", "op": "put", "records": [{"cautionId": 1}, {"cautionId": "2"}]})")
            << 0;
        QTest::newRow("code missing") << QByteArray(
                                             R"({"kind": "block1s", "op": "put", "records": [{"block1Name": "1番"}]})")
                                      << 0;
        // File ids become part of the download path, where a slash would split the name.
        QTest::newRow("file id outside the download names")
            << QByteArray(R"({"kind": "cautions", "op": "put", "records": [{"cautionId": 1,
                             "cautionVicinityPhotoFiles": [{"fileId": "a/b", "fileName": "x.jpg"}]}]})")
            << 0;
        // Without base64 the server has to generate the file, and it has nothing to generate for
        // .docx.
        QTest::newRow("no generated file for the extension")
            << QByteArray(R"({"kind": "cautionFiles", "op": "put", "records": [{"ownerId": 1, "fileId": "x1",
                             "fileName": "x.docx"}]})")
            << 0;
        QTest::newRow("file of an unknown owner")
            << QByteArray(R"({"kind": "cautionImages", "op": "put", "records": [{"ownerId": 99, "fileId": "x1",
                             "fileName": "x.jpg"}]})")
            << 0;
        QTest::newRow("block count of none") << QByteArray(R"({"kind": "block1s", "op": "generate", "count": 0})") << 0;
        QTest::newRow("no such prefecture")
            << QByteArray(R"({"kind": "block1s", "op": "generate", "count": 2, "prefectureCode": "48"})") << 0;
        // The first operation is good and stays applied, so the error names index 1 and the
        // cautions count as changed.
        QTest::newRow("second of two")
            << QByteArray(R"([{"kind": "cautions", "op": "put", "records": [{"cautionId": 1, "remarks": "残る"}]},
                              {"kind": "cautions", "op": "delete", "ids": [42]}])")
            << 1;
    }
    void refusesOperationsThatCannotApply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, operation);
        // The kinds the rows would write.
        const QHash<QString, QString> before = latestOf({u"cautions"_s, u"block1s"_s});
        const std::optional<TransportError> error = refusedChange(body);
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 400);
        const QJsonValue reply = std::get<QJsonValue>(error->reply()->body);
        QCOMPARE(reply[u"errors"][0][u"code"].toString(), u"BadChange"_s);
        QVERIFY(!reply[u"errors"][0][u"additionalInfo"][u"message"].toString().isEmpty());
        if (operation >= 0) {
            // The default of -1 matters: a reply without the index would otherwise read as 0 and
            // pass for the rows that expect 0.
            QCOMPARE(reply[u"errors"][0][u"additionalInfo"][u"operation"].toInteger(-1), operation);
        }
        // An index above 0 means that an operation before it was applied, and in these rows that
        // one writes a caution. In the other rows nothing may have changed.
        QCOMPARE(changedKinds(before), operation > 0 ? QStringList{u"cautions"_s} : QStringList());
    }

    // Generated blocks have codes no block had, and page in 5,000s; the archive of the first fill holds them.
    void generatedBlocksPageInFiveThousands_data()
    {
        QTest::addColumn<QString>("prefectureCode"); // empty: over all prefectures
        QTest::addColumn<int>("prefectures");
        QTest::newRow("all prefectures") << QString() << 47;
        QTest::newRow("one prefecture") << u"13"_s << 1;
    }
    void generatedBlocksPageInFiveThousands()
    {
        QFETCH(QString, prefectureCode);
        QFETCH(int, prefectures);
        const QString path = kChangeLists.last().path;
        // Read before generating, so that the pages below hold the generated blocks without the 64
        // demo ones.
        const QString before = changeList(path).value(u"latestUpdatedAt"_s).toString();
        // Fetched once before generating, so the last check also shows that a later download holds
        // the new blocks and not the earlier content.
        QCOMPARE(archiveRows().size(), kDemoBlocks);
        QJsonObject generate{{u"kind"_s, u"block1s"_s}, {u"op"_s, u"generate"_s}, {u"count"_s, 12000}};
        if (!prefectureCode.isEmpty()) {
            generate.insert(u"prefectureCode"_s, prefectureCode);
        }
        const QJsonArray generated = change(generate).value(u"results"_s)[0][u"ids"].toArray();
        QCOMPARE(generated.size(), 12000);

        QSet<QString> codes;
        QSet<QString> prefectureCodes;
        QList<qsizetype> pageSizes;
        QJsonValue nextPage = 1;
        // The reply names the page to ask next, and null ends the loop. A reply without that
        // member is not null, so the page count check at the end of the loop is what stops it.
        while (!nextPage.isNull()) {
            const QJsonObject page = changeList(path, before, nextPage.toInteger());
            for (const QJsonValue &block : page.value(u"block1s"_s).toArray()) {
                codes << block[u"block1Code"].toString();
                // The first two characters of a town2 code are its prefecture: 13201A12B01 is in
                // 13.
                prefectureCodes << block[u"town2Code"].toString().left(2);
                QVERIFY(block[u"block1Code"].toString().startsWith(block[u"town2Code"].toString()));
            }
            pageSizes << page.value(u"block1s"_s).toArray().size();
            nextPage = page.value(u"nextPage"_s);
            QVERIFY(pageSizes.size() <= 3);
        }
        QCOMPARE(pageSizes, (QList<qsizetype>{5000, 5000, 2000}));
        // As the pages hold 12000 rows, 12000 different codes mean that no block was served twice.
        QCOMPARE(codes.size(), 12000);
        const QStringList generatedCodes = texts(generated);
        // The codes listed are exactly those the change reported, so none was lost between pages
        // either.
        QCOMPARE(codes, QSet<QString>(generatedCodes.begin(), generatedCodes.end()));
        QCOMPARE(prefectureCodes.size(), prefectures);

        // More of them get new codes again.
        const QJsonArray more = change(generate).value(u"results"_s)[0][u"ids"].toArray();
        for (const QString &code : texts(more)) {
            QVERIFY2(!codes.contains(code), qPrintable(code));
        }
        // Two rounds of 12000 on top of the 64 demo blocks make 24064 rows.
        QCOMPARE(archiveRows().size(), kDemoBlocks + 24000);
    }

    // --block1-diff-rows: the block change list serves the stored changes, then the archive's generated codes
    // moved, made a page at a time; once asked since, they are not served again.
    void generatedBlockChangesPage()
    {
        // Replaces the server from init. The seed must be the one passed to generatedBlockRow
        // below, or the codes will not match.
        QVERIFY(startServer({.gatewayPort = 0, .authServerPort = 0, .seed = 3, .block1DiffRows = 12000}));
        const QString path = kChangeLists.last().path;
        QList<qsizetype> pageSizes;
        QJsonArray rows;
        QJsonObject page;
        // Four rounds at most, one more than expected, so a server that never ends its pages fails
        // the size check instead of looping forever.
        for (qint64 number = 1; pageSizes.size() < 4; ++number) {
            page = changeList(path, {}, number);
            pageSizes << page.value(u"block1s"_s).toArray().size();
            for (const QJsonValue &row : page.value(u"block1s"_s).toArray()) {
                rows.append(row);
            }
            // Leaving here keeps the last page in the variable, and its latestUpdatedAt is used
            // further down.
            if (page.value(u"nextPage"_s).isNull()) {
                break;
            }
            QCOMPARE(page.value(u"nextPage"_s).toInteger(), number + 1);
        }
        // The 64 stored blocks come on top of the 12000 generated ones: 12064 is 5000, 5000 and
        // 2064.
        QCOMPARE(pageSizes, (QList<qsizetype>{5000, 5000, 2064}));
        // The stored blocks come first, so generated row i stands at 64 + i: row 0 right after
        // them, row 4939 at index 5003, just past the start of the second page, and row 11999 at
        // 12063, the very last.
        for (const qint64 i : {qint64(0), qint64(4939), qint64(11999)}) {
            const QJsonObject row = rows.at(kDemoBlocks + i).toObject();
            const dev::BlockRow archived = dev::generatedBlockRow(i, 3);
            QCOMPARE(row.value(u"block1Code"_s).toString(), archived.block1Code);
            QCOMPARE(row.value(u"town2Code"_s).toString(), archived.town2Code);
            // The code stays that of the archive and the position differs, which makes the row a
            // change and not a copy.
            QVERIFY(row.value(u"latitude"_s).toDouble() != archived.latitude);
        }
        QSet<QString> prefectures;
        for (const QJsonValue &row : std::as_const(rows)) {
            prefectures << row[u"town2Code"].toString().left(2);
        }
        QCOMPARE(prefectures.size(), 47);

        const QString latest = page.value(u"latestUpdatedAt"_s).toString();
        // The last page's time covers the generated rows too: asked since then, none of the 12000
        // comes back.
        const QJsonObject none = changeList(path, latest);
        QCOMPARE(none.value(u"block1s"_s).toArray(), QJsonArray());
        QVERIFY(none.value(u"nextPage"_s).isNull());
        change(QJsonObject{{u"kind"_s, u"block1s"_s},
                           {u"op"_s, u"put"_s},
                           {u"records"_s, QJsonArray{QJsonObject{{u"block1Code"_s, u"1320100100100001"_s},
                                                                 {u"block1Name"_s, u"一番"_s}}}}});
        // A later put is listed alone, so real changes still get through without bringing the
        // generated ones back.
        const QJsonArray one = changeList(path, latest).value(u"block1s"_s).toArray();
        QCOMPARE(idsOf(one, u"block1Code"_s), QStringList{u"1320100100100001"_s});
    }

    // --rp-files 0: the same points without a file; the other members stay as they are.
    void rendezvousPointsWithoutFiles()
    {
        // Read from the server that init started, and therefore before the next line replaces it.
        const QJsonArray withFiles = changeList(kChangeLists.at(0).path).value(u"rendezvousPoints"_s).toArray();
        // The same number of points as in init, because the two lists are compared index by index.
        QVERIFY(startServer(
            {.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 30, .rendezvousPointFiles = 0}));
        const QJsonArray without = changeList(kChangeLists.at(0).path).value(u"rendezvousPoints"_s).toArray();
        QCOMPARE(without.size(), withFiles.size());
        int files = 0;
        for (qsizetype i = 0; i < without.size(); ++i) {
            // The expected point is the one with files, with both arrays emptied. They must still
            // be there as empty arrays, and since whole objects are compared, a difference in any
            // other member fails as well.
            QJsonObject bare = withFiles.at(i).toObject();
            files += static_cast<int>(bare.value(u"vicinityPhotoFiles"_s).toArray().size() +
                                      bare.value(u"referenceFiles"_s).toArray().size());
            bare.insert(u"vicinityPhotoFiles"_s, QJsonArray());
            bare.insert(u"referenceFiles"_s, QJsonArray());
            QCOMPARE(without.at(i).toObject(), bare);
        }
        // If the first server had listed no files, the comparison above would pass without showing
        // anything.
        QVERIFY(files > 0);
    }
};

// No window is needed, so the tests run on a core application. The include after this line brings
// in the moc output, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestDemoChanges)
#include "tst_demo_changes.moc"
