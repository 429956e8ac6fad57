/*
 * Checks how records survive the trip into the store and back: null encodings, chosen and
 * automatic ids, replacement, deletion, and what a failed put leaves behind. Each test, and each
 * row of a data table, gets a fresh store, so automatic ids start at 1 again. Toys are handled
 * through shared pointers, which lets the store attach an id to the caller's object once the write
 * has committed; memos are plain values. Some tests reach past the store with raw SQL, to plant
 * nulls or a trigger that refuses a record.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include <QTest>

#include "support/temporary_store.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::test;

// Lets whole toys serve as cells of the null-encoding table.
Q_DECLARE_METATYPE(hv::test::Toy)

namespace {

QDateTime localTime(int year, int month, int day, int hour)
{
    // The store hands date-times back in local time, so the expected values are built in local
    // time as well.
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

// The toy of the null-encoding table before each row changes one field.
Toy baseToy()
{
    // The values set here differ from the defaults (true, 5, 1.5), so a column that reads back as
    // its default stands out. Latitude, status, position and files stay unset, which lets this toy
    // double as the expected result of rows that write a null.
    return Toy{.active = true,
               .count = 5,
               .label = u"label"_s,
               .name = u"name"_s,
               .ratio = 1.5,
               .registeredAt = localTime(2024, 4, 1, 9)};
}

} // namespace

class StoreRecordsTest final : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test by init and dropped after it by cleanup.
    std::unique_ptr<TemporaryStore> _store;

    // Gives a null pointer when no toy has the id.
    std::shared_ptr<Toy> getToy(qint64 id)
    {
        return _store->read([id](ReadTxn &txn) { return txn.collection(toySchema()).get(id); });
    }
    qint64 toyCount()
    {
        return _store->read([](ReadTxn &txn) { return txn.collection(toySchema()).count(); });
    }

private slots:
    void init()
    {
        // QTest calls init before each data row too, so the rows of nullEncodings do not see each
        // other's toys.
        _store =
            std::make_unique<TemporaryStore>(QList<const SchemaBase *>{&toySchema(), &codedToySchema(), &memoSchema()});
    }
    void cleanup() { _store.reset(); }

    void nullEncodings_data()
    {
        QTest::addColumn<Toy>("written");
        QTest::addColumn<QByteArray>("afterwards"); // SQL run on the stored row before reading it
        QTest::addColumn<Toy>("expected");

        // Works on a fresh copy of the base toy each time, so a change made for one row does not
        // leak into the next.
        const auto with = [](auto change) {
            Toy toy = baseToy();
            change(toy);
            return toy;
        };
        const Toy base = baseToy();
        // The UPDATE has no WHERE clause; that is enough because the store holds a single toy at
        // that point.
        QTest::newRow("absent text") << base << QByteArray(R"(UPDATE "Toy" SET "name" = NULL)")
                                     << with([](Toy &t) { t.name = QString(); });
        QTest::newRow("absent bool") << base << QByteArray(R"(UPDATE "Toy" SET "active" = NULL)")
                                     << with([](Toy &t) { t.active = false; });
        QTest::newRow("absent integer") << base << QByteArray(R"(UPDATE "Toy" SET "count" = NULL)")
                                        << with([](Toy &t) { t.count = 0; });
        QTest::newRow("absent double") << base << QByteArray(R"(UPDATE "Toy" SET "ratio" = NULL)")
                                       << with([](Toy &t) { t.ratio = 0.0; });
        // A missing time in a field that cannot be null reads as the start of the epoch, expressed
        // in local time.
        QTest::newRow("absent date-time")
            << base << QByteArray(R"(UPDATE "Toy" SET "registeredAt" = NULL)")
            << with([](Toy &t) { t.registeredAt = QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime); });
        // A nullable field keeps its null, while the same null in the non-nullable name reads as
        // an empty text.
        QTest::newRow("absent nullable text")
            << base << QByteArray(R"(UPDATE "Toy" SET "label" = NULL)") << with([](Toy &t) { t.label = std::nullopt; });
        // SQLite turns a NaN into NULL when it is stored, so the latitude comes back unset, just
        // as in the base toy.
        QTest::newRow("NaN gives null") << with([](Toy &t) { t.latitude = std::numeric_limits<double>::quiet_NaN(); })
                                        << QByteArray() << base;
        // The same NULL in a field that cannot hold one comes back as 0.0, so the NaN is not
        // preserved.
        QTest::newRow("NaN in a non-nullable double")
            << with([](Toy &t) { t.ratio = std::numeric_limits<double>::quiet_NaN(); }) << QByteArray()
            << with([](Toy &t) { t.ratio = 0.0; });
        // The constant kNullInt64 stands for null, so that one integer cannot be stored as a
        // number.
        QTest::newRow("INT64_MIN gives null") << with([](Toy &t) { t.status = kNullInt64; }) << QByteArray() << base;
        // A position whose parts are all null is still a position, and must not collapse into the
        // missing one of the base toy.
        QTest::newRow("all-null DegMinSec") << with([](Toy &t) { t.position = DegMinSec{}; }) << QByteArray()
                                            << with([](Toy &t) { t.position = DegMinSec{}; });
        const DegMinSec position{.degree = 35, .minute = 40, .second = 52.32};
        QTest::newRow("DegMinSec keeps its fractional second")
            << with([&](Toy &t) { t.position = position; }) << QByteArray()
            << with([&](Toy &t) { t.position = position; });
        // An empty list must stay distinct from no list at all, which the next row covers.
        QTest::newRow("empty list") << with([](Toy &t) { t.files = ConstList<std::shared_ptr<FileDetail>>{}; })
                                    << QByteArray()
                                    << with([](Toy &t) { t.files = ConstList<std::shared_ptr<FileDetail>>{}; });
        QTest::newRow("null list") << base << QByteArray() << base;
        // The null element is not dropped: it comes back as a default FileDetail and the element
        // after it keeps its index.
        QTest::newRow("null list element reads as the default") << with([](Toy &t) {
            t.files = ConstList<std::shared_ptr<FileDetail>>{
                nullptr, std::make_shared<FileDetail>(FileDetail{.fileId = u"a"_s})};
        }) << QByteArray() << with([](Toy &t) {
            t.files = ConstList<std::shared_ptr<FileDetail>>{
                std::make_shared<FileDetail>(), std::make_shared<FileDetail>(FileDetail{.fileId = u"a"_s})};
        });
        const QDateTime utc(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);
        // The instant stays the same, but the zone it was written in is not kept.
        QTest::newRow("UTC date-time reads back as local time")
            << with([&](Toy &t) { t.updatedAt = utc; }) << QByteArray()
            << with([&](Toy &t) { t.updatedAt = utc.toLocalTime(); });
        // Covers both kinds of quotes and an emoji, which takes two UTF-16 code units and four
        // bytes in UTF-8.
        QTest::newRow("texts keep every character")
            << with([](Toy &t) { t.name = u"東京 'x' \"y\" 😀"_s; }) << QByteArray()
            << with([](Toy &t) { t.name = u"東京 'x' \"y\" 😀"_s; });
    }

    void nullEncodings()
    {
        QFETCH(Toy, written);
        QFETCH(QByteArray, afterwards);
        QFETCH(Toy, expected);

        const auto toy = std::make_shared<Toy>(written);
        const qint64 id = _store->write([toy](WriteTxn &txn) { return txn.collection(toySchema()).put(toy); });
        if (!afterwards.isEmpty()) {
            // Runs after the write has committed, and the read that follows has to see the changed
            // column.
            rawExecute(_store->path(), afterwards);
        }

        const std::shared_ptr<Toy> stored = getToy(id);
        QVERIFY(stored);
        // The written toy had no id, so the expected one takes over the id the store chose.
        expected.toyId = id;
        // The two toys own separate FileDetail objects, so comparing their pointers would fail
        // even for equal content; the dumps are compared instead.
        QCOMPARE(dump(*stored), dump(expected));
    }

    void putWithAStoredIdReplaces()
    {
        _store->write([](WriteTxn &txn) {
            auto toys = txn.collection(toySchema());
            toys.put(std::make_shared<Toy>(Toy{.toyId = 7, .name = u"first"_s}));
            // Both puts use id 7 in one transaction; the second replaces the first without an
            // error or a second row.
            toys.put(std::make_shared<Toy>(Toy{.toyId = 7, .name = u"second"_s}));
            auto memos = txn.collection(memoSchema());
            memos.put(Memo{.memoId = 3, .text = u"first"_s});
            // The second memo also brings a mark that the first lacked, which shows that the
            // nested list is replaced along with the text.
            memos.put(Memo{.memoId = 3, .text = u"second"_s, .marks = {DegMinSec{.degree = 1}}});
        });

        QCOMPARE(toyCount(), 1);
        const std::shared_ptr<Toy> toy = getToy(7);
        QVERIFY(toy);
        QCOMPARE(toy->name, u"second"_s);
        QCOMPARE(toy->toyId, 7); // the id field is read back from the stored id

        const auto memos = _store->read([](ReadTxn &txn) { return txn.collection(memoSchema()).query().findAll(); });
        QCOMPARE(memos, QList<Memo>({Memo{.memoId = 3, .text = u"second"_s, .marks = {DegMinSec{.degree = 1}}}}));
    }

    void automaticIdsAreAttachedAfterTheCommit()
    {
        const auto first = makeToy(u"a"_s);
        const auto second = makeToy(u"b"_s);
        const auto [ids, nullWhileWriting] = _store->write([first, second](WriteTxn &txn) {
            const QList<qint64> stored = txn.collection(toySchema()).putAll({first, second});
            // Looks at the toys while the transaction is still open: the ids are already known
            // from putAll, but the objects must not carry them yet.
            return std::pair(stored, !first->toyId && !second->toyId);
        });
        QCOMPARE(ids, QList<qint64>({1, 2}));
        QVERIFY(nullWhileWriting);
        QCOMPARE(first->toyId, 1);
        QCOMPARE(second->toyId, 2);

        const auto third = makeToy(u"c"_s);
        // A single put attaches its id in the same way as putAll, and numbering goes on after 2.
        QCOMPARE(_store->write([third](WriteTxn &txn) { return txn.collection(toySchema()).put(third); }), 3);
        QCOMPARE(third->toyId, 3);
        QCOMPARE(toyCount(), 3);
    }

    void idsAreNotAttachedWhenTheWriteFails()
    {
        const auto toy = makeToy(u"a"_s);
        // The put succeeds and the callback throws afterwards, which undoes the transaction. Had
        // the toy kept an id, it would point to a record that does not exist.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, _store->write([toy](WriteTxn &txn) {
            txn.collection(toySchema()).put(toy);
            throw std::runtime_error("stop");
        }));
        QCOMPARE(toy->toyId, std::nullopt);
    }

    void throwingIdFunctionWritesNothingOfThatCall()
    {
        const bool caught = _store->write([](WriteTxn &txn) {
            auto coded = txn.collection(codedToySchema());
            coded.put(makeToy(u"5"_s));
            try {
                // This collection derives its ids from the name: "6" gives 6, while the second
                // name makes the id function throw. The valid toy comes first, yet it must not be
                // stored either.
                coded.putAll({makeToy(u"6"_s), makeToy(u"not a code"_s)});
            } catch (const std::invalid_argument &) {
                // The exception is caught inside the callback, so the transaction still commits
                // and toy 5, put by the earlier call, stays.
                return true;
            }
            return false;
        });
        QVERIFY(caught);
        const auto ids = _store->read([](ReadTxn &txn) { return txn.collection(codedToySchema()).query().ids(); });
        QCOMPARE(ids, QList<qint64>({5}));
    }

    void failedPutLeavesNothingOfThatCall()
    {
        // Makes SQLite itself refuse any toy named "bad", so the failure comes during the insert
        // and not from checks made before it.
        rawExecute(_store->path(), R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "Toy" WHEN NEW."name" = 'bad'
                                      BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END)");
        const auto good = makeToy(u"good"_s);
        const DbError error = _store->write([good](WriteTxn &txn) {
            auto toys = txn.collection(toySchema());
            std::optional<DbError> failure;
            try {
                // The good toy precedes the refused one, so it has to be undone with it.
                toys.putAll({good, makeToy(u"bad"_s)});
            } catch (const DbError &e) {
                failure = e;
            }
            // The transaction must remain usable after a failed put that the callback has caught.
            toys.put(makeToy(u"after"_s));
            // Throws if no error was recorded, so the test cannot pass when the put wrongly
            // succeeds.
            return failure.value();
        });
        QCOMPARE(error.operation(), u"put Toy"_s);
        QCOMPARE(error.message(), u"refused by trigger"_s);

        const auto names = _store->read([](ReadTxn &txn) {
            QStringList result;
            for (const auto &toy : txn.collection(toySchema()).query().findAll()) {
                result.append(toy->name);
            }
            return result;
        });
        QCOMPARE(names, QStringList({u"after"_s}));
        // The transaction did commit, but without this toy, so no id may be attached to it.
        QCOMPARE(good->toyId, std::nullopt);
    }

    // A long put writes its records with their own ids several to a statement: the records keep their order
    // (a later one with the same id wins), an automatic id in between is chosen after the records before it,
    // and a refused record anywhere undoes the whole put.
    void longPutsKeepTheOrderOfTheirRecords()
    {
        QList<std::shared_ptr<Toy>> toys;
        QList<qint64> expectedIds;
        for (qint64 id = 1; id <= 70; ++id) {
            toys.append(std::make_shared<Toy>(Toy{.toyId = id, .name = u"toy "_s + QString::number(id)}));
            expectedIds.append(id);
        }
        // Index 50 would have held id 51. It now repeats id 10 from index 9, far enough apart to
        // test the order within a long put.
        toys[50] = std::make_shared<Toy>(Toy{.toyId = 10, .name = u"later ten"_s});
        expectedIds[50] = 10;
        toys[60] = makeToy(u"automatic"_s);
        expectedIds[60] = 61; // above every id written before it
        for (int i = 61; i < 70; ++i) {
            // The toys after the automatic one get ids 161 to 169. If the automatic id were chosen
            // only after the whole list had been written, it would be 170 instead of 61.
            toys[i]->toyId = 100 + i;
            expectedIds[i] = 100 + i;
        }
        const QList<qint64> ids =
            _store->write([toys](WriteTxn &txn) { return txn.collection(toySchema()).putAll(toys); });
        QCOMPARE(ids, expectedIds);
        QCOMPARE(toyCount(), 69); // id 51 never came, id 10 twice
        QCOMPARE(getToy(10)->name, u"later ten"_s);
        QCOMPARE(getToy(61)->name, u"automatic"_s);
        // The last toy, at index 69, has id 100 + 69 but keeps the name it was made with.
        QCOMPARE(getToy(169)->name, u"toy 70"_s);
        QVERIFY(!getToy(51));

        rawExecute(_store->path(), R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "Toy" WHEN NEW."name" = 'bad'
                                      BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END)");
        QList<std::shared_ptr<Toy>> refused;
        for (qint64 id = 500; id < 600; ++id) {
            // The refused toy is the 41st of 100, so there are records both before and after it
            // that must not remain.
            refused.append(std::make_shared<Toy>(Toy{.toyId = id, .name = id == 540 ? u"bad"_s : u"fine"_s}));
        }
        QVERIFY_THROWS_EXCEPTION(
            DbError, _store->write([refused](WriteTxn &txn) { txn.collection(toySchema()).putAll(refused); }));
        QCOMPARE(toyCount(), 69);
        // The highest id that was kept is 169, so the next one is 170. The ids from 500 on were
        // rolled back and leave no mark on the numbering.
        QCOMPARE(_store->write([](WriteTxn &txn) { return txn.collection(toySchema()).put(makeToy(u"next"_s)); }), 170);
    }

    void getAllIsAlignedWithTheIds()
    {
        _store->write([](WriteTxn &txn) { txn.collection(toySchema()).putAll({makeToy(u"a"_s), makeToy(u"b"_s)}); });
        const auto toys = _store->read([](ReadTxn &txn) {
            // The result follows the order asked for, not the order of the ids. Id 9 does not
            // exist and kAutoIncrement names no record, so both leave a null in their place
            // instead of shortening the list.
            return txn.collection(toySchema()).getAll({2, 9, kAutoIncrement, 1});
        });
        QCOMPARE(toys.size(), 4);
        QVERIFY(toys[0] && toys[0]->name == u"b");
        QVERIFY(!toys[1]);
        QVERIFY(!toys[2]);
        QVERIFY(toys[3] && toys[3]->name == u"a");

        const auto memo = _store->read([](ReadTxn &txn) { return txn.collection(memoSchema()).get(1); });
        // Memos are values, so a missing one is an empty optional and not a null pointer.
        QCOMPARE(memo, std::nullopt);
    }

    void deleteAllSkipsAbsentIdsAndCountsTheDeleted()
    {
        _store->write([](WriteTxn &txn) {
            txn.collection(toySchema()).putAll({makeToy(u"a"_s), makeToy(u"b"_s), makeToy(u"c"_s)});
        });
        // Id 8 is absent and the second 1 is already gone by its turn, so four ids count as two
        // deletions.
        QCOMPARE(_store->write([](WriteTxn &txn) { return txn.collection(toySchema()).deleteAll({1, 3, 8, 1}); }), 2);
        QCOMPARE(_store->read([](ReadTxn &txn) { return txn.collection(toySchema()).query().ids(); }),
                 QList<qint64>({2}));
    }

    // A stale copy of a deleted record written back later must not replace a newer record, so no id the
    // store chose is ever handed out again: not after a delete, not after a clear.
    void automaticIdsAreNeverReused()
    {
        // Commits each toy in a write of its own, so the ids also have to stay unique across
        // transactions.
        const auto put = [this](const QString &name) {
            const auto toy = makeToy(name);
            return _store->write([toy](WriteTxn &txn) { return txn.collection(toySchema()).put(toy); });
        };
        QCOMPARE(put(u"a"_s), 1);
        QCOMPARE(put(u"b"_s), 2);
        QCOMPARE(put(u"c"_s), 3);
        _store->write([](WriteTxn &txn) { txn.collection(toySchema()).deleteAll({3}); });
        // Toy 3 had the highest id. Taking the highest stored id plus one would hand out 3 again.
        QCOMPARE(put(u"d"_s), 4);
        _store->write([](WriteTxn &txn) { txn.collection(toySchema()).clear(); });
        // The collection is empty by now, so the last id used must be remembered apart from the
        // rows.
        QCOMPARE(put(u"e"_s), 5);
        _store->write([](WriteTxn &txn) { txn.clearAll(); });
        QCOMPARE(put(u"f"_s), 6);
    }

    void clearEmptiesOneCollectionAndClearAllEvery()
    {
        using Counts = std::pair<qint64, qint64>; // toys, memos
        const auto counts = [this] {
            return _store->read([](ReadTxn &txn) {
                return std::pair(txn.collection(toySchema()).count(), txn.collection(memoSchema()).count());
            });
        };
        _store->write([](WriteTxn &txn) {
            txn.collection(toySchema()).putAll({makeToy(u"a"_s), makeToy(u"b"_s)});
            txn.collection(memoSchema()).put(Memo{.memoId = 1});
        });
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(counts(), (Counts{2, 1}));

        _store->write([](WriteTxn &txn) { txn.collection(toySchema()).clear(); });
        QCOMPARE(counts(), (Counts{0, 1}));

        _store->write([](WriteTxn &txn) {
            txn.collection(toySchema()).put(makeToy(u"c"_s));
            // The toy put just before is not committed yet, and clearAll has to remove it along
            // with the stored memo.
            txn.clearAll();
        });
        QCOMPARE(counts(), (Counts{0, 0}));
    }
};

QTEST_GUILESS_MAIN(StoreRecordsTest)
#include "tst_store_records.moc"
