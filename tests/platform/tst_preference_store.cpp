/*
 * Tests a store of typed preferences kept in one JSON file. Opening reads the file, setters change
 * the values in memory at once, and each setter returns a task that finishes when a write holding
 * its change is on disk, or throws if that write fails. The tests therefore look at two places:
 * the getters for the state in memory, and the file, parsed separately, for what was really saved.
 * Each test works in its own temporary folder, so no state passes between them.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "platform/preference_store.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;

using hv::PreferenceStore;
using hv::PreferenceStoreError;
using hv::test::awaitTask;

namespace {

QString filePath(const QTemporaryDir &folder)
{
    return folder.filePath(PreferenceStore::kFileName.toString());
}

// QVERIFY returns from this helper only: a failed open marks the test as failed, but the caller
// carries on. The file is closed on return, so the text is on disk before a store opens it.
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that is missing or holds no JSON object gives an empty object, so a later lookup yields
// its default value and the comparison fails there.
QJsonObject readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestPreferenceStore final : public QObject
{
    Q_OBJECT

private slots:
    // A missing file is a normal first start, not an error, and opening or reading must not create
    // one.
    void missingFileIsEmptyAndWritesNothing()
    {
        QTemporaryDir folder;
        const auto store = PreferenceStore::open(folder.path());
        QCOMPARE(store->getString(u"company_id"_s), std::nullopt);
        QCOMPARE(store->getBool(u"did_setup_local_db"_s), std::nullopt);
        QVERIFY(!QFile::exists(filePath(folder)));
    }

    void openRefusesFileWithoutObject_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A file of zero bytes is refused, unlike a missing file, which opens as an empty store.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("role=heli_cs");
        // Valid JSON is not enough: the top level has to be an object, so an array or a bare
        // string is refused as well.
        QTest::newRow("array") << QByteArray("[{\"role\": \"heli_cs\"}]");
        QTest::newRow("text") << QByteArray("\"heli_cs\"");
        QTest::newRow("cut short") << QByteArray("{\"role\": \"heli");
    }

    void openRefusesFileWithoutObject()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        writeText(filePath(folder), content);
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, PreferenceStore::open(folder.path()));
    }

    // A value of another type than the one asked for reads as absent.
    void typedReads_data()
    {
        // Each row gives the expected answer of all three getters for one key. An invalid QVariant
        // means absent, while a QVariant holding an empty string is valid, so "empty text" must be
        // found and be empty.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("string");
        QTest::addColumn<QVariant>("boolean");
        QTest::addColumn<QVariant>("integer");
        QTest::newRow("text") << u"text"_s << QVariant(u"7"_s) << QVariant() << QVariant();
        QTest::newRow("empty text") << u"empty"_s << QVariant(u""_s) << QVariant() << QVariant();
        QTest::newRow("bool") << u"flag"_s << QVariant() << QVariant(false) << QVariant();
        QTest::newRow("integer") << u"page"_s << QVariant() << QVariant() << QVariant(qint64(7));
        // This is 2^53 + 1, which a double cannot hold: a detour through double would give
        // 9007199254740992 and fail the row.
        QTest::newRow("integer beyond 2^53")
            << u"big"_s << QVariant() << QVariant() << QVariant(qint64(9007199254740993));
        // 2.5 must read as absent rather than be cut to 2, and 1e30 in the next row must not be
        // squeezed into a 64-bit range that ends near 9.2e18.
        QTest::newRow("fraction") << u"fraction"_s << QVariant() << QVariant() << QVariant();
        QTest::newRow("beyond 64 bits") << u"huge"_s << QVariant() << QVariant() << QVariant();
        QTest::newRow("null") << u"null"_s << QVariant() << QVariant() << QVariant();
        QTest::newRow("object") << u"object"_s << QVariant() << QVariant() << QVariant();
        QTest::newRow("missing") << u"missing"_s << QVariant() << QVariant() << QVariant();
    }

    void typedReads()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, string);
        QFETCH(QVariant, boolean);
        QFETCH(QVariant, integer);
        QTemporaryDir folder;
        writeText(filePath(folder),
                  "{\"text\": \"7\", \"empty\": \"\", \"flag\": false, \"page\": 7, \"big\": 9007199254740993, "
                  "\"fraction\": 2.5, \"huge\": 1e30, \"null\": null, \"object\": {\"a\": 1}}");
        const auto store = PreferenceStore::open(folder.path());

        const auto asString = store->getString(key);
        // Presence is compared before the value, so a getter that wrongly answers for another type
        // fails here, and the optional is read only when it holds something.
        QCOMPARE(asString.has_value(), string.isValid());
        if (asString) {
            QCOMPARE(*asString, string.toString());
        }
        const auto asBool = store->getBool(key);
        QCOMPARE(asBool.has_value(), boolean.isValid());
        if (asBool) {
            QCOMPARE(*asBool, boolean.toBool());
        }
        const auto asInt = store->getInt(key);
        QCOMPARE(asInt.has_value(), integer.isValid());
        if (asInt) {
            QCOMPARE(*asInt, integer.toLongLong());
        }
    }

    void setterIsVisibleBeforeItsWriteCompletes()
    {
        QTemporaryDir folder;
        const auto store = PreferenceStore::open(folder.path());
        // The task is kept instead of awaited, so the state between the change in memory and the
        // finished write can be checked.
        auto written = store->setString(u"role"_s, u"heli_cs"_s);
        QCOMPARE(store->getString(u"role"_s), u"heli_cs"_s);
        QVERIFY(!written.isReady());
        awaitTask(std::move(written));
        QCOMPARE(readFile(filePath(folder)).value(u"role").toString(), u"heli_cs"_s);
    }

    void reopenGivesSameTypedValues()
    {
        QTemporaryDir folder;
        {
            // The inner scope destroys this store before the file is opened again, so the values
            // below can come only from disk.
            const auto store = PreferenceStore::open(folder.path());
            awaitTask(store->setString(u"company_id"_s, u"C01"_s));
            awaitTask(store->setBool(u"did_setup_local_db"_s, true));
            awaitTask(store->setInt(u"block1NowPage"_s, 3));
            awaitTask(store->setString(u"role"_s, u"heli_cs"_s));
            awaitTask(store->remove(u"role"_s));
        }
        const auto reopened = PreferenceStore::open(folder.path());
        QCOMPARE(reopened->getString(u"company_id"_s), u"C01"_s);
        QCOMPARE(reopened->getBool(u"did_setup_local_db"_s), true);
        QCOMPARE(reopened->getInt(u"block1NowPage"_s), qint64(3));
        QVERIFY(!reopened->contains(u"role"_s));
    }

    // Changes made while a write is under way go into a later write of the whole map; every task completes
    // only once a write holding its own change is on disk.
    void writesOfManyChangesHoldEachChange()
    {
        QTemporaryDir folder;
        const auto store = PreferenceStore::open(folder.path());
        // All twenty setters run before the first await, so the changes pile up while writing is
        // still under way.
        std::vector<QCoro::Task<>> writes;
        for (int page = 0; page < 20; ++page) {
            writes.push_back(store->setInt(u"page%1"_s.arg(page), page));
        }
        for (int page = 0; page < 20; ++page) {
            awaitTask(std::move(writes[page]));
            const QJsonObject onDisk = readFile(filePath(folder));
            // Once the task for page 5 is done, page0 to page5 must all be in the file; later
            // pages may be there too and are not checked. The default of -1 keeps a missing page0
            // from passing as the value 0.
            for (int earlier = 0; earlier <= page; ++earlier) {
                QCOMPARE(onDisk.value(u"page%1"_s.arg(earlier)).toInteger(-1), earlier);
            }
        }
    }

    void destructionFlushesAndCompletesPendingWrites()
    {
        QTemporaryDir folder;
        auto store = PreferenceStore::open(folder.path());
        auto first = store->setString(u"user_id"_s, u"u1"_s);
        auto second = store->setString(u"company_id"_s, u"C01"_s);
        // The store goes away with both tasks unfinished. They must still complete, and awaiting
        // them afterwards must not need the store.
        store.reset();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        const QJsonObject onDisk = readFile(filePath(folder));
        QCOMPARE(onDisk.value(u"user_id").toString(), u"u1"_s);
        QCOMPARE(onDisk.value(u"company_id").toString(), u"C01"_s);
    }

    // A file where the folder should be makes every write fail, also for root.
    void failedWriteRethrowsToAwaitersAndNamesOnlyTheKey()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(u"support"_s);
        writeText(folder, "in the way");
        // Opening succeeds although the folder path is a plain file: there is no preference file
        // to read, and the obstacle shows only when a write is tried.
        const auto store = PreferenceStore::open(folder);

        auto first = store->setString(u"user_id"_s, u"secret-user-value"_s);
        auto second = store->setBool(u"did_setup_local_db"_s, true);
        // The value is already readable in memory, and it stays there after its write fails, which
        // the end of this test relies on.
        QCOMPARE(store->getString(u"user_id"_s), u"secret-user-value"_s);
        try {
            awaitTask(std::move(first));
            QFAIL("the write should fail");
        } catch (const PreferenceStoreError &error) {
            const QString message = QString::fromUtf8(error.what());
            // The message has to name the key in quotes so the failure can be traced, but must
            // leave out the value, which may be private.
            QVERIFY2(message.contains(u"\"user_id\""), qPrintable(message));
            QVERIFY2(!message.contains(u"secret-user-value"), qPrintable(message));
        }
        // Each waiting task gets the error itself; the first one catching it does not use it up
        // for the second.
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, awaitTask(std::move(second)));

        // The writer goes on once the folder can be made.
        QVERIFY(QFile::remove(folder));
        awaitTask(store->setString(u"company_id"_s, u"C01"_s));
        const QJsonObject onDisk = readFile(QDir(folder).filePath(PreferenceStore::kFileName.toString()));
        // Only company_id was set after the folder path became free. user_id is in the file as
        // well because a write saves the whole map, including changes whose own write failed.
        QCOMPARE(onDisk.value(u"user_id").toString(), u"secret-user-value"_s);
        QCOMPARE(onDisk.value(u"company_id").toString(), u"C01"_s);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
