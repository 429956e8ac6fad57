/*
 * Checks how the object store treats schemas, from declaring them to opening a file that was
 * written under another one. Unsound declarations must throw while they are built. A store opened
 * with one schema, closed, in some tests altered with raw SQL and then opened with another schema
 * must either adapt the file or refuse it. The Note schemas share one collection name and
 * identifier, so successive opens meet the same table. Results are read through the store and, for
 * tables and indexes, through a separate SQLite connection. Each test starts in a new folder, and
 * a store is closed before its path is opened again.
 */
#include <functional>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "support/await_task.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::test;

namespace {

using Build = std::function<void()>;

// The tests fill this with designated initializers, which must follow the declaration order:
// extra, pages, title. A field left out keeps its default, so a note put with just a title has
// pages 0 and no extra.
struct Note final {
    // Optional, so that a row without a value reads as std::nullopt and can be told from one that
    // holds an empty text.
    std::optional<QString> extra{};
    qint64 pages{};
    QString title{};

    static constexpr RecordKind kind = RecordKind::plain;
};

// The first and the second version of one collection, and one that changes a property's type.
const Schema<Note> &noteV1()
{
    // Built at the first call and kept until the program ends. The store is handed a pointer to
    // the schema and transactions refer to it again later, so it must not be a temporary.
    static const Schema<Note> schema = SchemaBuilder<Note>::collection(u"Note"_s, schemaIdentifier(u"Note"))
                                           .autoId()
                                           .property(u"title"_s, &Note::title)
                                           .build();
    return schema;
}

const Schema<Note> &noteV2()
{
    // Same collection name and identifier as the first version, so an open finds the existing
    // table and adds extra and pages to it. The properties are listed in name order because the
    // builder refuses any other.
    static const Schema<Note> schema = SchemaBuilder<Note>::collection(u"Note"_s, schemaIdentifier(u"Note"))
                                           .autoId()
                                           .property(u"extra"_s, &Note::extra)
                                           .property(u"pages"_s, &Note::pages)
                                           .property(u"title"_s, &Note::title)
                                           .build();
    return schema;
}

// Declares pages as a text where Note has a number, for the reopen that must fail.
struct TextNote final {
    QString pages{};

    static constexpr RecordKind kind = RecordKind::plain;
};

const Schema<TextNote> &noteWithTextPages()
{
    // It also leaves out extra and title, but undeclared columns are tolerated, so the type of
    // pages is the one difference that can cause the refusal.
    static const Schema<TextNote> schema = SchemaBuilder<TextNote>::collection(u"Note"_s, schemaIdentifier(u"Note"))
                                               .autoId()
                                               .property(u"pages"_s, &TextNote::pages)
                                               .build();
    return schema;
}

SchemaBuilder<Toy> toy()
{
    return SchemaBuilder<Toy>::collection(u"Toy"_s, schemaIdentifier(u"Toy"));
}

// The SQL that created a table or an index, as the file keeps it; empty when there is none.
QString storedSql(const QString &path, const QString &name)
{
    // A read-only connection of its own sees what has been committed to the file, also while the
    // store is open, and cannot create the file or change it.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    QString sql;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &statement, nullptr) == SQLITE_OK) {
        const QByteArray utf8 = name.toUtf8();
        // The length is given in bytes, not characters, and SQLITE_TRANSIENT makes SQLite take its
        // own copy. Parameters count from 1, the result columns below from 0.
        sqlite3_bind_text(statement, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement, so it is copied into the QString before the
            // finalize frees it.
            sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return sql;
}

// Makes the default file system one without shared memory, where SQLite keeps the rollback journal.
class NoSharedMemory final
{
public:
    // The default is a setting of the whole process and applies to connections opened from now on.
    // It must be put back before another test opens a store, hence the destructor.
    NoSharedMemory() { sqlite3_vfs_register(sqlite3_vfs_find("unix-none"), 1); }
    ~NoSharedMemory() { sqlite3_vfs_register(sqlite3_vfs_find("unix"), 1); }
    // The destructor of a copy would restore the default while the original is still in use.
    Q_DISABLE_COPY_MOVE(NoSharedMemory)
};

} // namespace

// Lets a test data column hold a Build. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Build)

class StoreSchemaTest final : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test, which deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> _dir;

    // Name and folder stay the same within a test, so a second call reaches the file of the first.
    // Waits for the open to finish and lets its DbError through to the caller.
    std::shared_ptr<ObjectStore> open(QList<const SchemaBase *> schemas)
    {
        return awaitTask(ObjectStore::open(u"notes"_s, _dir->path(), 64, std::move(schemas)));
    }
    template <class R>
    QList<std::shared_ptr<R>> readAll(ObjectStore &store, const Schema<R> &schema)
    {
        // Capturing the schema by reference is enough, as the call does not return before the read
        // is done.
        return awaitTask(store.read([&schema](ReadTxn &txn) { return txn.collection(schema).query().findAll(); }));
    }

private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
    }

    // The rows hold functions, not built schemas, so the exception is thrown inside the test's try
    // block and not while the table is filled.
    void builderRefusesUnsoundDeclarations_data()
    {
        QTest::addColumn<Build>("build");
        QTest::newRow("unsorted names") << Build(
            [] { toy().autoId().property(u"name"_s, &Toy::name).property(u"count"_s, &Toy::count).build(); });
        // Two different members under one name: it is the repeated name that counts.
        QTest::newRow("a name twice") << Build(
            [] { toy().autoId().property(u"name"_s, &Toy::name).property(u"name"_s, &Toy::label).build(); });
        QTest::newRow("wrong identifier")
            << Build([] { SchemaBuilder<Toy>::collection(u"Toy"_s, 7924339642267295226).autoId().build(); });
        QTest::newRow("index on a number") << Build([] {
            toy().autoId().property(u"count"_s, &Toy::count).index(u"count"_s, schemaIdentifier(u"count")).build();
        });
        // A text property may have an index; what is wrong is the identifier, derived from Toy
        // instead of from the property's own name.
        QTest::newRow("index with a wrong identifier") << Build(
            [] { toy().autoId().property(u"name"_s, &Toy::name).index(u"name"_s, schemaIdentifier(u"Toy")).build(); });
        QTest::newRow("index on an undeclared property")
            << Build([] { toy().autoId().index(u"name"_s, schemaIdentifier(u"name")).build(); });
        QTest::newRow("collection without an id rule") << Build([] { toy().property(u"name"_s, &Toy::name).build(); });
        QTest::newRow("two id rules") << Build([] { toy().autoId().idField(&Toy::toyId).build(); });
        // Names end up between double quotes in the SQL, and a quote inside the name would end it
        // early.
        QTest::newRow("name that is no plain identifier")
            << Build([] { toy().autoId().property(u"na\"me"_s, &Toy::name).build(); });
    }

    void builderRefusesUnsoundDeclarations()
    {
        QFETCH(Build, build);
        try {
            build();
            QFAIL("no error");
        } catch (const DbError &error) {
            // Each row declares a collection called Toy, so one expected operation fits them all.
            QCOMPARE(error.operation(), u"schema Toy"_s);
        }
    }

    void addedPropertyReadsTheDefaultOnOldRows()
    {
        auto store = open({&noteV1()});
        awaitTask(store->write(
            [](WriteTxn &txn) { txn.collection(noteV1()).put(std::make_shared<Note>(Note{.title = u"old"_s})); }));
        awaitTask(store->close());

        store = open({&noteV2()});
        awaitTask(store->write([](WriteTxn &txn) {
            txn.collection(noteV2()).put(std::make_shared<Note>(Note{.extra = u"x"_s, .pages = 3, .title = u"new"_s}));
        }));
        const auto notes = readAll(*store, noteV2());
        // Without a sort the rows come in the order of their ids, so the note written under the
        // first version is at index 0.
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes[0]->title, u"old"_s);
        QCOMPARE(notes[0]->pages, 0);
        QCOMPARE(notes[0]->extra, std::nullopt);
        QCOMPARE(notes[1]->pages, 3);
        QCOMPARE(notes[1]->extra, u"x"_s);
        awaitTask(store->close());

        // A column no longer declared is left alone.
        store = open({&noteV1()});
        const auto titles = readAll(*store, noteV1());
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles[1]->title, u"new"_s);
        awaitTask(store->close());
    }

    // A row either changes the file with SQL and reopens with the same schema, or leaves the file
    // alone and reopens with another schema.
    void storedLayoutThatDiffersIsRefused_data()
    {
        QTest::addColumn<QByteArray>("change"); // SQL run on the closed store's file
        QTest::addColumn<bool>("textPages");    // reopen with `pages` declared as a text
        QTest::addColumn<QString>("message");

        QTest::newRow("collection identifier")
            << QByteArray(R"(UPDATE "_schema" SET "identifier" = 1 WHERE "name" = 'Note')") << false
            << u"the stored collection has another identifier"_s;
        QTest::newRow("property type") << QByteArray() << true << u"the stored property pages has another type"_s;
    }

    void storedLayoutThatDiffersIsRefused()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, textPages);
        QFETCH(QString, message);

        auto store = open({&noteV2()});
        const QString path = store->path();
        awaitTask(store->close());
        // Lets go of the store before the file is changed from outside.
        store.reset();
        if (!change.isEmpty()) {
            rawExecute(path, change);
        }

        try {
            if (textPages) {
                open({&noteWithTextPages()});
            } else {
                open({&noteV2()});
            }
            QFAIL("no error");
        } catch (const DbError &error) {
            QCOMPARE(error.operation(), u"open Note"_s);
            QCOMPARE(error.message(), message);
        }
    }

    // Files written before ids were kept unique: the table is rebuilt once, with its rows, its indexes and
    // the columns no longer declared, and from then on a deleted id is not handed out again.
    void olderTablesStopReusingIds()
    {
        auto store = open({&noteV2()});
        const QString path = store->path();
        awaitTask(store->write([](WriteTxn &txn) {
            txn.collection(noteV2()).putAll({std::make_shared<Note>(Note{.pages = 1, .title = u"a"_s}),
                                             std::make_shared<Note>(Note{.pages = 2, .title = u"b"_s}),
                                             std::make_shared<Note>(Note{.pages = 3, .title = u"c"_s})});
        }));
        awaitTask(store->close());
        store.reset();
        // Copies the rows with their ids into a table without AUTOINCREMENT and gives it the old
        // name. No schema here declares the index on title, so finding it after the open shows
        // that the rebuild also carries over indexes it does not know.
        rawExecute(path, R"(CREATE TABLE "old" ("id" INTEGER PRIMARY KEY, "extra" TEXT, "pages" INTEGER, "title" TEXT);
                            INSERT INTO "old" SELECT "id", "extra", "pages", "title" FROM "Note";
                            DROP TABLE "Note";
                            ALTER TABLE "old" RENAME TO "Note";
                            CREATE INDEX "Note_title" ON "Note" ("title"))");
        // Makes sure the file really has the older form; otherwise the checks below would pass
        // without a rebuild.
        QVERIFY(!storedSql(path, u"Note"_s).contains(u"AUTOINCREMENT"_s));

        // Opened with the first version, so extra and pages are undeclared during the rebuild. The
        // last part of the test reads pages back.
        store = open({&noteV1()});
        QVERIFY(storedSql(path, u"Note"_s).contains(u"AUTOINCREMENT"_s));
        QCOMPARE(storedSql(path, u"Note_title"_s), u"CREATE INDEX \"Note_title\" ON \"Note\" (\"title\")"_s);
        const qint64 id = awaitTask(store->write([](WriteTxn &txn) {
            auto notes = txn.collection(noteV1());
            notes.deleteAll({3});
            return notes.put(std::make_shared<Note>(Note{.title = u"d"_s}));
        }));
        // Ids 1 to 3 were used and 3 has just been deleted. A plain integer key would take the
        // highest remaining id plus one, 2 + 1 = 3, again; AUTOINCREMENT remembers 3 and gives 4.
        QCOMPARE(id, 4);
        awaitTask(store->close());

        store = open({&noteV2()});
        QStringList notes;
        for (const auto &note : readAll(*store, noteV2())) {
            notes.append(u"%1:%2"_s.arg(note->title).arg(note->pages));
        }
        // The note d was put through the first version, which has no pages, so it reads as 0. The
        // others keep their numbers from before the rebuild.
        QCOMPARE(notes, QStringList({u"a:1"_s, u"b:2"_s, u"d:0"_s}));
        awaitTask(store->close());
    }

    // A bulk load drops its collections' indexes and builds them at its end; a load cut short (here by a close)
    // leaves them to the next open. The rows written stay in both cases.
    void bulkLoadBuildsIndexesAtItsEndOrAtTheNextOpen()
    {
        const QString index = u"Toy_name"_s;
        auto store = openToyStore(_dir->path());
        const QString path = store->path();
        const QString created = storedSql(path, index);
        QVERIFY(!created.isEmpty());
        const auto putToy = [](WriteTxn &txn, const QString &name) { txn.collection(toySchema()).put(makeToy(name)); };
        const auto countToys = [](ReadTxn &txn) { return txn.collection(toySchema()).count(); };
        // The first pass ends its load and leaves the store open for the second, which closes in
        // the middle of its own. Each pass adds one toy, hence the count of 2 at the end.
        for (const bool ended : {true, false}) {
            awaitTask(store->beginBulkLoad({&toySchema()}));
            QCOMPARE(storedSql(path, index), QString());
            awaitTask(store->bulkWrite(putToy, u"a"_s));
            if (ended) {
                awaitTask(store->endBulkLoad());
                QCOMPARE(storedSql(path, index), created);
            } else {
                awaitTask(store->close());
                // Closing does not build the index; the file stays without it until the next open.
                QCOMPARE(storedSql(path, index), QString());
                store = openToyStore(_dir->path());
                QCOMPARE(storedSql(path, index), created);
            }
        }
        QCOMPARE(awaitTask(store->read(countToys)), 2);
        awaitTask(store->close());
    }

    // Where WAL is not available every reader would block the writer's commits: the open fails instead.
    void openFailsWithoutWriteAheadLogging()
    {
        {
            // Lives in an inner scope so that the normal file system is back before the second
            // open.
            const NoSharedMemory noSharedMemory;
            try {
                open({&noteV1()});
                QFAIL("no error");
            } catch (const DbError &error) {
                QCOMPARE(error.operation(), u"open"_s);
                // The message names the mode SQLite stayed in, delete, which is its rollback
                // journal.
                QVERIFY2(error.message().contains(u"journal mode delete"_s), qPrintable(error.message()));
            }
        }
        // The same folder opens once WAL is available.
        auto store = open({&noteV1()});
        awaitTask(store->close());
    }

    void openFailsWhereNoFileCanBeWritten()
    {
        // A plain file stands where a folder is needed, so nothing can be created below it. Unlike
        // missing write permission, this also stops a privileged user.
        QFile blocker(_dir->filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(
            DbError, awaitTask(ObjectStore::open(u"notes"_s, blocker.fileName() + u"/sub"_s, 64, {&noteV1()})));
    }
};

// The tasks need an application object and its event loop but no display.
QTEST_GUILESS_MAIN(StoreSchemaTest)
#include "tst_store_schema.moc"
