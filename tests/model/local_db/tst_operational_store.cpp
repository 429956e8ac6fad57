/*
 * Runs the operational collection schemas against a real object store and checks what comes back.
 * Each test gets a new store built from those schemas, writes through a lambda that receives a
 * transaction, and then reads in a separate step, so the assertions see stored data and not the
 * objects that were passed in. The main themes are which key decides replacement, how null differs
 * from empty or default, and how dates return in local time. One test opens its own store by hand
 * to cover closing and reopening, and another edits the database with raw SQL.
 */
#include <memory>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "model/entity/operational_schemas.h"
#include "model/local_db/local_db_collections.h"
#include "platform/object_store/object_store.h"
#include "support/await_task.h"
#include "support/temporary_store.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::test;

namespace {

// The result follows the time zone of the process, so the same arguments name different instants
// under different TZ settings.
QDateTime local(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

// Passing nullopt as the id leaves the key to be generated by the store on put.
std::shared_ptr<RendezvousPoint> point(std::optional<qint64> id, QString name)
{
    return std::make_shared<RendezvousPoint>(RendezvousPoint{.rendezvousPointId = id, .rendezvousPointName = name});
}

// Everything except the arguments is fixed, so two memos built with equal arguments compare equal.
// startOfDay is used because a zone that changes its clocks at midnight can have a day with no
// 00:00.
FlightMemo memo(qint64 id, qint64 locationId, QDate day, QString remarks = {})
{
    return FlightMemo{
        .flightMemoId = id,
        .location = MemoLocation{.locationId = locationId, .locationName = u"A"_s, .flightSpeed = 120},
        .takeoffDate = day.startOfDay(Qt::LocalTime),
        .remarks = std::move(remarks),
        .destinations = {Destination{.rendezvousPointName = u"P"_s, .latitude = 35.5, .longitude = 139.5}}};
}

// Works for a row type that has fileId and fileName. The row id is left at its default, and
// checkAttachmentRows relies on that to see the store assign one.
template <class R>
std::shared_ptr<R> attachmentRow(std::optional<QString> fileId)
{
    return std::make_shared<R>(R{.fileId = std::move(fileId), .fileName = u"a.pdf"_s});
}

} // namespace

class OperationalStoreTest final : public QObject
{
    Q_OBJECT

private:
    // Set only between init() and cleanup(), so each test function and each data row starts with
    // empty collections and can reuse small literal ids.
    std::unique_ptr<TemporaryStore> _store;

    // Kept out of the slots section because moc does not accept templates as slots. A failing
    // check in here returns from this helper only, not from the slot that called it.
    template <class R>
    void checkAttachmentRows(const Schema<R> &schema);

private slots:
    // A failure here stops the whole run before any test starts. The offset is taken in January,
    // so a zone that is at UTC in winter, such as Europe/London, is rejected as well.
    void initTestCase()
    {
        // An unknown zone runs silently as UTC, and then both entries would test the same thing.
        QVERIFY2(local(2024, 1, 15).offsetFromUtc() != 0, qgetenv("TZ").constData());
    }

    void init() { _store = std::make_unique<TemporaryStore>(operationalCollectionSchemas()); }

    void cleanup() { _store.reset(); }

    // The store checks the stored identifiers and property types when it opens a file again.
    void reopensTheNineCollections()
    {
        // The points, cautions, bases, groups, memos and four attachment kinds used in these tests
        // add up to nine. Adding a collection means changing this number.
        QCOMPARE(operationalCollectionSchemas().size(), 9);
        // Declared before the store so that it is destroyed after it, which keeps the directory in
        // place while the store is in use.
        const QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Both opens go through this lambda, so name, directory and schemas are identical and the
        // second one finds the file of the first.
        const auto open = [&dir] {
            return awaitTask(ObjectStore::open(u"default"_s, dir.path(), 64, operationalCollectionSchemas()));
        };
        std::shared_ptr<ObjectStore> store = open();
        awaitTask(
            store->write([](WriteTxn &txn) { txn.collection(flightMemoSchema()).put(memo(1, 3, QDate(2024, 5, 1))); }));
        // The close has to be awaited here. The assignment below runs open() before it drops the
        // old pointer, so the first store object still exists while the second one opens.
        awaitTask(store->close());
        store = open();
        QCOMPARE(awaitTask(store->read([](ReadTxn &txn) { return txn.collection(flightMemoSchema()).count(); })), 1);
        awaitTask(store->close());
    }

    void pointsReplaceByIdAndAddWithoutOne()
    {
        // Kept in named variables so that their ids can be inspected after the write.
        const auto unnumbered = point(std::nullopt, u"new"_s);
        const auto again = point(std::nullopt, u"new again"_s);
        const QList<qint64> ids = _store->write([unnumbered, again](WriteTxn &txn) {
            auto points = txn.collection(rendezvousPointSchema());
            points.put(point(7, u"first"_s));
            points.put(point(7, u"second"_s));
            return points.putAll({unnumbered, again});
        });
        // The two puts with id 7 leave one row, and the two points without an id add one each: 1 +
        // 2 = 3.
        QCOMPARE(_store->count(rendezvousPointSchema()), 3);
        QCOMPARE(_store->get(rendezvousPointSchema(), 7)->rendezvousPointName, std::optional(u"second"_s));
        QCOMPARE(_store->get(rendezvousPointSchema(), 7)->rendezvousPointId, std::optional<qint64>(7));

        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0] != ids[1]);
        QCOMPARE(unnumbered->rendezvousPointId, std::nullopt); // the written record keeps null
        // On reading, the generated key is filled into the id, although the written object had
        // none.
        QCOMPARE(_store->get(rendezvousPointSchema(), ids[1])->rendezvousPointId, std::optional(ids[1]));
    }

    void pointNullsAndLists()
    {
        // Mixes fields that are never set with an empty list and a list of one, so that reading
        // back shows whether absent and empty stay apart.
        const auto written = std::make_shared<RendezvousPoint>(
            RendezvousPoint{.rendezvousPointId = 1,
                            .gpsNumber = u""_s,
                            .latitudeDms = DegMinSec{.degree = 35, .minute = 41, .second = 52.99},
                            .vicinityPhotoFiles = ConstList<std::shared_ptr<FileDetail>>{},
                            .referenceFiles = ConstList<std::shared_ptr<FileDetail>>{
                                std::make_shared<FileDetail>(FileDetail{.fileId = u"d"_s, .fileName = u"d.pdf"_s})}});
        _store->write([written](WriteTxn &txn) { txn.collection(rendezvousPointSchema()).put(written); });

        const auto stored = _store->get(rendezvousPointSchema(), 1);
        QVERIFY(stored);
        QCOMPARE(stored->elevation, std::nullopt);
        QCOMPARE(stored->latitude, std::nullopt);
        QCOMPARE(stored->rendezvousPointStatus, std::nullopt);
        QCOMPARE(stored->registeredAt, std::nullopt);
        QCOMPARE(stored->rendezvousPointName, std::nullopt);
        QCOMPARE(stored->gpsNumber, std::optional(u""_s));
        QCOMPARE(stored->longitudeDms, std::nullopt);
        // Only the JSON form cuts the seconds; the stored position keeps them.
        QCOMPARE(stored->latitudeDms, written->latitudeDms);
        // The optional is tested first because calling isEmpty() through a disengaged one would be
        // undefined.
        QVERIFY(stored->vicinityPhotoFiles && stored->vicinityPhotoFiles->isEmpty());
        QVERIFY(stored->referenceFiles && stored->referenceFiles->size() == 1);
        const FileDetail &file = *stored->referenceFiles->at(0);
        QCOMPARE(file.fileId, std::optional(u"d"_s));
        QCOMPARE(file.url, std::nullopt);
        QCOMPARE(file.fileName, std::optional(u"d.pdf"_s));

        // The counterpart to the empty list above: a list that was never set comes back as
        // nullopt, not as an empty list.
        _store->write([](WriteTxn &txn) { txn.collection(rendezvousPointSchema()).put(point(2, u"p"_s)); });
        QCOMPARE(_store->get(rendezvousPointSchema(), 2)->referenceFiles, std::nullopt);
    }

    // The rows name different instants whenever the zone is not at UTC. At UTC+9, local 09:00 is
    // 00:00 UTC, while 09:00 UTC is 18:00 local.
    void registeredAtReadsBackAsLocalTime_data()
    {
        QTest::addColumn<QDateTime>("registeredAt");
        QTest::newRow("local 09:00") << local(2024, 4, 1, 9);
        QTest::newRow("UTC 09:00") << QDateTime(QDate(2024, 4, 1), QTime(9, 0), Qt::UTC);
    }

    void registeredAtReadsBackAsLocalTime()
    {
        QFETCH(QDateTime, registeredAt);
        const auto written = std::make_shared<RendezvousPoint>(RendezvousPoint{.registeredAt = registeredAt});
        const qint64 id =
            _store->write([written](WriteTxn &txn) { return txn.collection(rendezvousPointSchema()).put(written); });
        const std::optional<QDateTime> stored = _store->get(rendezvousPointSchema(), id)->registeredAt;
        QVERIFY(stored);
        // The instant and the time spec are compared separately because QDateTime equality looks
        // at the instant alone, so a value returned in UTC would still compare equal.
        QCOMPARE(stored->toMSecsSinceEpoch(), registeredAt.toMSecsSinceEpoch());
        QCOMPARE(stored->timeSpec(), Qt::LocalTime);
    }

    void unknownPropertyOrdinal()
    {
        _store->write([](WriteTxn &txn) { txn.collection(rendezvousPointSchema()).put(point(1, u"p"_s)); });
        // Properties are addressed by ordinal here, not by name. Ordinal 26 must yield the point's
        // name, so renumbering the schema breaks this check.
        const auto names =
            _store->read([](ReadTxn &txn) { return txn.collection(rendezvousPointSchema()).query().property(26); });
        QCOMPARE(names, QList<QVariant>({QVariant(u"p"_s)}));
        try {
            // The error raised inside the transaction lambda has to reach the caller of read() as
            // a DbError. If nothing is thrown, QFAIL on the next line ends the test.
            _store->read([](ReadTxn &txn) { return txn.collection(rendezvousPointSchema()).query().property(32); });
            QFAIL("ordinal 32 was read");
        } catch (const DbError &error) {
            QCOMPARE(error.message(), u"Unknown property with id 32"_s);
        }
    }

    // Both puts of a pair share one transaction, so replacement has to work against a row that is
    // not yet committed.
    void cautionsAndBasesReplaceById()
    {
        _store->write([](WriteTxn &txn) {
            auto cautions = txn.collection(cautionSchema());
            cautions.put(std::make_shared<Caution>(Caution{.cautionId = 7, .cautionName = u"first"_s}));
            cautions.put(std::make_shared<Caution>(Caution{.cautionId = 7, .cautionName = u"second"_s}));
            auto bases = txn.collection(locationSchema());
            bases.put(std::make_shared<Location>(Location{.locationId = 4, .locationName = u"old"_s}));
            bases.put(std::make_shared<Location>(Location{.locationId = 4, .locationName = u"new"_s}));
        });
        QCOMPARE(_store->count(cautionSchema()), 1);
        const auto caution = _store->get(cautionSchema(), 7);
        QCOMPARE(caution->cautionId, std::optional<qint64>(7));
        QCOMPARE(caution->cautionName, std::optional(u"second"_s));
        QCOMPARE(caution->latitude, std::nullopt);
        QCOMPARE(caution->latitudeDms, std::nullopt);
        QCOMPARE(caution->cautionReferenceFiles, std::nullopt);

        QCOMPARE(_store->count(locationSchema()), 1);
        const auto base = _store->get(locationSchema(), 4);
        QCOMPARE(base->locationId, 4);
        QCOMPARE(base->locationName, u"new"_s);
        QCOMPARE(base->flightSpeed, std::nullopt);
        QCOMPARE(base->latitudeDms, std::nullopt);
    }

    void groupsKeepTheirEmbeddedBases()
    {
        auto group = std::make_shared<LocationGroup>(fromJson<LocationGroup>(
            QJsonDocument::fromJson(R"({"locationGroupId": 2, "locationGroupName": "G", "isCsManagementGroup": true,
                                        "locations": [{"locationId": 1, "locationName": "A", "prefectureCode": "13"},
                                                      {"locationId": 5, "locationName": "B"}]})")
                .object()));
        // Must run before the put: the locations list parsed from JSON reads back as null below,
        // and embeddedLocation is the form that keeps the two bases.
        group->setEmbeddedLocation();
        _store->write([group](WriteTxn &txn) { txn.collection(locationGroupSchema()).put(group); });

        const auto stored = _store->get(locationGroupSchema(), 2);
        QVERIFY(stored);
        QCOMPARE(stored->locationGroupId, 2);
        QCOMPARE(stored->locationGroupName, u"G"_s);
        QCOMPARE(stored->isCsManagementGroup, std::optional(true));
        // The key is missing from the JSON, and that stays distinct from false through both
        // parsing and storage.
        QCOMPARE(stored->isRendezvousPointDisplayGroup, std::nullopt);
        QCOMPARE(stored->locations, std::nullopt);
        QVERIFY(stored->embeddedLocation && stored->embeddedLocation->size() == 2);
        QCOMPARE(stored->embeddedLocation->at(0).prefectureCode, std::optional(u"13"_s));
        QCOMPARE(stored->embeddedLocation->at(1).locationId, std::optional<qint64>(5));
        QCOMPARE(stored->embeddedLocation->at(1).prefectureName, std::nullopt);
        // Encoding the stored group gives a null locations and does not fall back to the embedded
        // bases. The check also fixes these two keys as the last ones, in this order.
        QVERIFY(encodeOrdered(*stored).endsWith(R"("isCsManagementGroup":true,"locations":null})"));
    }

    void attachmentRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("RendezvousPointFile") << u"RendezvousPointFile"_s;
        QTest::newRow("RendezvousPointImage") << u"RendezvousPointImage"_s;
        QTest::newRow("CautionFile") << u"CautionFile"_s;
        QTest::newRow("CautionImage") << u"CautionImage"_s;
    }

    void attachmentRows()
    {
        QFETCH(QString, kind);
        if (kind == u"RendezvousPointFile") {
            checkAttachmentRows(rendezvousPointFileSchema());
        } else if (kind == u"RendezvousPointImage") {
            checkAttachmentRows(rendezvousPointImageSchema());
        } else if (kind == u"CautionFile") {
            checkAttachmentRows(cautionFileSchema());
        } else {
            // A kind without a branch of its own lands here, so a new data row also needs a new
            // branch.
            checkAttachmentRows(cautionImageSchema());
        }
    }

    // The same fileId goes into all four collections in one transaction, and each must end up with
    // exactly one row.
    void filesAndImagesNeverReplaceEachOther()
    {
        _store->write([](WriteTxn &txn) {
            txn.collection(rendezvousPointFileSchema()).put(attachmentRow<RendezvousPointFile>(u"f"_s));
            txn.collection(rendezvousPointImageSchema()).put(attachmentRow<RendezvousPointImage>(u"f"_s));
            txn.collection(cautionFileSchema()).put(attachmentRow<CautionFile>(u"f"_s));
            txn.collection(cautionImageSchema()).put(attachmentRow<CautionImage>(u"f"_s));
        });
        QCOMPARE(_store->count(rendezvousPointFileSchema()), 1);
        QCOMPARE(_store->count(rendezvousPointImageSchema()), 1);
        QCOMPARE(_store->count(cautionFileSchema()), 1);
        QCOMPARE(_store->count(cautionImageSchema()), 1);
    }

    void memoReadsBackTheSameValue()
    {
        const FlightMemo written = memo(1, 3, QDate(2024, 5, 1), u"remarks"_s);
        _store->write([written](WriteTxn &txn) { txn.collection(flightMemoSchema()).put(written); });
        const std::optional<FlightMemo> stored = _store->get(flightMemoSchema(), 1);
        QVERIFY(stored);
        QCOMPARE(*stored, written);
        QCOMPARE(stored->takeoffDate.timeSpec(), Qt::LocalTime);
        // Depends on the date being read as local time. At UTC+9, the start of May 1 is 15:00 on
        // April 30 in UTC, which would give the wrong day.
        QCOMPARE(stored->takeoffDateString(), u"2024/05/01"_s);
        // The same base from JSON and from the store.
        const auto fromServer = fromJson<MemoLocation>(
            QJsonDocument::fromJson(R"({"locationId": 3, "locationName": "A", "flightSpeed": 120})").object());
        QCOMPARE(stored->location, fromServer);
        // Values that compare equal must also hash equal, or a QHash keyed by one would not find
        // the other.
        QCOMPARE(qHash(stored->location, 0), qHash(fromServer, 0));
    }

    void absentMemoPartsReadAsDefaults()
    {
        _store->write(
            [](WriteTxn &txn) { txn.collection(flightMemoSchema()).put(memo(1, 3, QDate(2024, 5, 1), u"r"_s)); });
        // Writes straight to the database file to create nulls inside an existing row. There is no
        // WHERE clause, which is fine because the store holds just this one memo.
        rawExecute(_store->path(), R"(UPDATE "FlightMemo" SET "location" = NULL, "remarks" = NULL,
                                      "takeoffDate" = NULL, "destinations" = '[null]')");
        const std::optional<FlightMemo> stored = _store->get(flightMemoSchema(), 1);
        QVERIFY(stored);
        // A null date reads as the epoch in local time, not as an invalid date, and the one null
        // list element becomes one default Destination. The outer parentheses keep the commas
        // inside the braces from splitting the macro arguments.
        QCOMPARE(*stored, (FlightMemo{.flightMemoId = 1,
                                      .takeoffDate = QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime),
                                      .destinations = {Destination{}}}));

        // A null column gives an empty list, unlike the '[null]' above, which gave a list of one.
        rawExecute(_store->path(), R"(UPDATE "FlightMemo" SET "destinations" = NULL)");
        QVERIFY(_store->get(flightMemoSchema(), 1)->destinations.isEmpty());
    }

    void memosReplaceByIdAndListNewestFirst()
    {
        const QDate day(2024, 5, 1);
        _store->write([day](WriteTxn &txn) {
            // Id 3 appears twice, so five memos leave four rows and the later remarks win. Memo 4
            // has the latest date but belongs to base 5, so it would lead the result if the filter
            // did not work.
            txn.collection(flightMemoSchema())
                .putAll({memo(3, 3, day, u"old"_s), memo(1, 3, day), memo(2, 3, day.addDays(2)),
                         memo(4, 5, day.addDays(3)), memo(3, 3, day, u"new"_s)});
        });
        QCOMPARE(_store->count(flightMemoSchema()), 4);
        QCOMPARE(_store->get(flightMemoSchema(), 3)->remarks, u"new"_s);

        const QList<FlightMemo> listed = _store->read([](ReadTxn &txn) {
            auto query = txn.collection(flightMemoSchema())
                             .where(FlightMemoQuery::location(FlightMemoQuery::locationIdEqualTo(3)));
            return FlightMemoQuery::sortByTakeoffDateDesc(query).findAll();
        });
        QList<qint64> ids;
        for (const FlightMemo &m : listed) {
            ids.append(m.flightMemoId);
        }
        // Two memos of one day tie on the date; the lower id comes first.
        QCOMPARE(ids, QList<qint64>({2, 1, 3}));
    }
};

// Shared by the four attachment kinds. These rows are keyed by the store's own id and not by
// fileId, which may be null.
template <class R>
void OperationalStoreTest::checkAttachmentRows(const Schema<R> &schema)
{
    const auto first = attachmentRow<R>(u"f1"_s);
    const auto second = attachmentRow<R>(std::nullopt);
    _store->write([&schema, first, second](WriteTxn &txn) { txn.collection(schema).putAll({first, second}); });
    // Unlike a point, an attachment row gets its generated id written back into the object that
    // was put, so the ids can be read here.
    QVERIFY(first->id != kAutoIncrement);
    QVERIFY(second->id != kAutoIncrement);
    QVERIFY(first->id != second->id);

    const std::shared_ptr<R> stored = _store->get(schema, first->id);
    QVERIFY(stored);
    QCOMPARE(stored->id, first->id);
    QCOMPARE(stored->path, std::nullopt);
    QCOMPARE(stored->url, std::nullopt);
    QCOMPARE(stored->fileId, std::optional(u"f1"_s));

    // A row read back and written again replaces itself.
    stored->path = u"/files/a.pdf"_s;
    // The row carries the id it was read with, so this put updates it and the count stays at two.
    _store->write([&schema, stored](WriteTxn &txn) { txn.collection(schema).put(stored); });
    QCOMPARE(_store->count(schema), 2);
    QCOMPARE(_store->get(schema, first->id)->path, std::optional(u"/files/a.pdf"_s));
}

// Starts a QCoreApplication without any GUI, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(OperationalStoreTest)
#include "tst_operational_store.moc"
