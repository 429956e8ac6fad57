/*
 * Runs the passes that keep downloaded attachments of rendezvous points and cautions in step with
 * the local database, then checks the stored records, the files on disk and the URLs requested. A
 * case writes owners into the database, awaits a full, diff or detail pass, and compares
 * recordLines(), listing() and script->requests. Downloads normally end in fake repositories that
 * share one global FetchScript, through which a case can hold or fail a URL; the
 * interrupted-download case uses the real repositories against a scripted HTTP server instead. The
 * script and the fixture must exist before any pass runs, and the database handle is taken from
 * the container, so makeContainer() builds the container first.
 */
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <QTest>

#include "model/api/file_download.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "model/repository/attachment_download.h"
#include "model/repository/caution_files_repository.h"
#include "model/repository/rendezvous_point_files_repository.h"
#include "platform/http/download_roots.h"
#include "platform/resume_later.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/folder_listing.h"
#include "support/gate.h"
#include "support/http_test_helpers.h"
#include "support/memory_secure_store.h"
#include "support/scripted_http_server.h"

using namespace Qt::StringLiterals;
using hv::Caution;
using hv::CautionFileDictionary;
using hv::CautionImageDictionary;
using hv::FileDetail;
using hv::RendezvousPoint;
using hv::RendezvousPointFile;
using hv::RendezvousPointFileDictionary;
using hv::RendezvousPointImageDictionary;
using hv::test::awaitProvider;
using hv::test::awaitTask;

namespace {

// One attachment as an owner lists it. The URL names the file and a version, so a request shows which URL a
// pass used.
struct Attachment {
    // Absent and empty are separate cases: nullopt stands for a missing field, an optional holding
    // an empty string for a blank one. The rows about left-out attachments use both.
    std::optional<QString> fileId{};
    std::optional<QString> fileName{};
    // Only the URL carries the version, so going from v1 to v2 keeps fileId and file name and
    // changes the URL. As the fake download writes the URL as the file's content, the version also
    // shows in the bytes.
    QString version = u"v1"_s;

    QString url() const
    {
        // With f1, a.pdf and v2 the URL ends in v2/f1/a.pdf. A missing part becomes "-", so an
        // attachment that must be skipped still has a URL that would show up if it were requested.
        return u"https://files.test/"_s + version + u'/' + fileId.value_or(u"-"_s) + u'/' + fileName.value_or(u"-"_s);
    }
};

Attachment attachment(QString fileId, QString fileName, QString version = u"v1"_s)
{
    return {std::move(fileId), std::move(fileName), std::move(version)};
}

// The defaults lead to the folder Loc_A_12, joined from location, name and gps. A case changes one
// part to get another folder: name C with gps 13 gives Loc_C_13.
struct Point {
    qint64 id = 1;
    std::optional<QString> location = u"Loc"_s;
    std::optional<QString> name = u"A"_s;
    std::optional<QString> gps = u"12"_s;
    QList<Attachment> files{};
    QList<Attachment> photos{};
};

using Points = QList<Point>;

// Builds new FileDetail objects on each call, so the point that putPoints() stores and the one a
// test hands to a diff pass hold equal data without sharing objects.
hv::ConstList<std::shared_ptr<FileDetail>> details(const QList<Attachment> &attachments)
{
    QList<std::shared_ptr<FileDetail>> list;
    for (const Attachment &a : attachments) {
        list.append(
            std::make_shared<FileDetail>(FileDetail{.fileId = a.fileId, .url = a.url(), .fileName = a.fileName}));
    }
    return list;
}

// The two lists end in different fields, each served by its own dictionary: the image dictionary
// works on vicinityPhotoFiles, the file dictionary on referenceFiles.
std::shared_ptr<RendezvousPoint> rendezvousPoint(const Point &p)
{
    return std::make_shared<RendezvousPoint>(RendezvousPoint{.rendezvousPointId = p.id,
                                                             .rendezvousPointName = p.name,
                                                             .locationName = p.location,
                                                             .gpsNumber = p.gps,
                                                             .vicinityPhotoFiles = details(p.photos),
                                                             .referenceFiles = details(p.files)});
}

// Takes the reference files before the photos, while the record names the photos first. Both lists
// have the same type, so swapped arguments would still compile.
std::shared_ptr<Caution> caution(qint64 id, QString name, const QList<Attachment> &files,
                                 const QList<Attachment> &photos)
{
    return std::make_shared<Caution>(Caution{.cautionId = id,
                                             .cautionName = std::move(name),
                                             .cautionVicinityPhotoFiles = details(photos),
                                             .cautionReferenceFiles = details(files)});
}

// What the fake repositories did, and what they are told to do; one per test case.
struct FetchScript {
    QStringList requests; // URLs, in order
    QStringList paths;    // targets, in order
    QStringList log;      // "fetch <url>", "done <url>", "end <pass>"
    // URLs whose fetch throws AttachmentFetchError. The set is looked up after the gate, so a URL
    // can be held first and then fail.
    QSet<QString> failing;
    // Borrowed pointers: the gates live on a test's stack and must outlive the fetches that look
    // them up.
    QHash<QString, hv::test::Gate *> gates;
};
// Global because the fakes are built without arguments and reach it from inside coroutines. init()
// points it at the value held in _script; cleanup() sets it to null before that value is
// destroyed.
FetchScript *script = nullptr;

// Suspends unconditionally and hands the coroutine to resumeLater, so a fake download does not
// complete inside the call that started it. A pass therefore meets a real suspension at each
// fetch, as with a network download.
struct LaterTurn {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const { hv::resumeLater({waiter}); }
    void await_resume() const {}
};

// Writes the URL into the target as the downloader does: confined to the roots, through a save file, on a later
// turn of the event loop.
QCoro::Task<void> fakeFetch(QString url, QString path)
{
    // Recorded before the first suspension, so the entries are in call order even while a gate
    // holds the download. Both strings are taken by value because the coroutine frame needs them
    // after the caller has gone on.
    script->requests.append(url);
    script->paths.append(path);
    script->log.append(u"fetch "_s + url);
    const LaterTurn later;
    co_await later;
    // value() gives a null pointer for a URL without a gate, so only listed URLs wait here.
    if (hv::test::Gate *gate = script->gates.value(url)) {
        co_await *gate;
    }
    // Fails before a folder or file is created, so a failed fetch leaves the disk as it was.
    if (script->failing.contains(url)) {
        throw hv::AttachmentFetchError();
    }
    // Confinement comes before mkpath, so folders are created from the confined path and not from
    // the one asked for.
    const QString target = hv::DownloadRoots::confine(path);
    QDir().mkpath(QFileInfo(target).path());
    // QSaveFile writes to a temporary file and renames it in commit(), so the target holds either
    // its former content or the complete URL text, not a part of it.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(url.toUtf8()) < 0 || !file.commit()) {
        throw hv::AttachmentFetchError();
    }
    // Logged after the commit, so "done" means that the file is in place. A failed fetch leaves a
    // "fetch" entry without a "done".
    script->log.append(u"done "_s + url);
}

// The two fakes differ only in the interface they implement. Both forward to fakeFetch, so
// requests for points and for cautions land in the same lists in call order.
class FakeRendezvousPointFiles final : public hv::RendezvousPointFilesRepository
{
public:
    QCoro::Task<void> fetchFiles(QString url, QString path) override
    {
        return fakeFetch(std::move(url), std::move(path));
    }
};

class FakeCautionFiles final : public hv::CautionFilesRepository
{
public:
    QCoro::Task<void> fetchFiles(QString url, QString path) override
    {
        return fakeFetch(std::move(url), std::move(path));
    }
};

// Adds the end of a pass to the log. The pass is already running when it arrives here, since QCoro
// tasks start when they are created; taking it by value keeps it alive in this frame until it
// finishes. If it throws, no "end" entry is written.
QCoro::Task<> logged(QCoro::Task<> pass, QString name)
{
    co_await pass;
    script->log.append(u"end "_s + name);
}

// Clears and fills inside one write transaction. Rows absent from records are gone afterwards, and
// an empty list empties the collection. The schema comes as a pointer and must outlive the write;
// callers pass the address of what the schema functions return by reference.
template <class R>
void replaceAll(hv::WriteTxn &txn, const hv::Schema<R> *schema, const QList<std::shared_ptr<R>> &records)
{
    auto collection = txn.collection(*schema);
    collection.clear();
    collection.putAll(records);
}

// Neither filters nor sorts, so callers that compare results must sort them or key them by fileId.
template <class R>
QList<std::shared_ptr<R>> readAll(hv::ReadTxn &txn, const hv::Schema<R> *schema)
{
    return txn.collection(*schema).query().findAll();
}

} // namespace

// Lets addColumn<Points> and QFETCH carry the type. The macro specialises a Qt template, so it has
// to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Points)

class TestAttachmentDictionaries final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees
    // another row's files, records or script. The fixture comes first because makeContainer() asks
    // it for its directories.
    void init()
    {
        _app.emplace();
        _script.emplace();
        script = &*_script;
        makeContainer(true);
        // Files a name climbing out of the attachment folder would reach.
        for (const QString &outside :
             QStringList{documents() + u"/evil.pdf"_s, _app->directories()->root() + u"/evil.pdf"_s}) {
            // Opening for writing creates the file, empty. One of the two lies directly above the
            // attachment folder; cleanup() checks that both still exist.
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // Runs after each row, so the checks below hold for all cases in addition to their own.
    void cleanup()
    {
        QVERIFY(QFile::exists(documents() + u"/evil.pdf"_s));
        QVERIFY(QFile::exists(_app->directories()->root() + u"/evil.pdf"_s));
        // Every target asked for lies in the attachment folder.
        for (const QString &path : std::as_const(script->paths)) {
            // cleanPath folds ".." parts first, so a target that climbs out of the folder fails
            // the check. The added slash keeps out a sibling folder whose name merely begins like
            // the attachment folder's.
            QVERIFY2(QDir::cleanPath(path).startsWith(root() + u'/'), qPrintable(path));
        }
        // The database handle goes before the container it came from, and both before the fixture
        // whose directories they use. The global pointer is cleared before the script it points to
        // is destroyed.
        _db.reset();
        _container.reset();
        _app.reset();
        script = nullptr;
        _script.reset();
    }

    // Two full passes of both rendezvous-point members, with the points changed in between.
    void fullPassesKeepFoldersInStep_data()
    {
        // before and after are the points stored for the two rounds, and deletedByHand names
        // files, relative to the attachment folder, that are removed between them. entries and
        // records describe the state after the second round; requests and skipped count the second
        // round alone.
        QTest::addColumn<Points>("before");
        QTest::addColumn<QStringList>("deletedByHand");
        QTest::addColumn<Points>("after");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("skipped");

        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment b = attachment(u"f2"_s, u"b.pdf"_s);
        const Attachment photo = attachment(u"p1"_s, u"p.jpg"_s);
        // pointA has one attachment of each kind in the same folder. pointC differs in name and
        // gps, so its file lies in Loc_C_13 and shows whether changes to one point leave the
        // other's folder alone.
        const Point pointA{.files = {a}, .photos = {photo}};
        const Point pointC{.id = 2, .name = u"C"_s, .gps = u"13"_s, .files = {b}};

        // The points are the same in both rounds, so the second finds its records and files in
        // place and requests nothing.
        QTest::newRow("present files are not requested again")
            << Points{pointA} << QStringList() << Points{pointA}
            << QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/a.pdf"_s, u"RP/Loc_A_12/p.jpg"_s}
            << QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"image p1 RP/Loc_A_12/p.jpg"_s} << QStringList() << 0;

        // The reference file comes again from its stored URL, the photo from the one the point lists now.
        QTest::newRow("name change moves the files and keeps the records")
            << Points{pointA} << QStringList()
            << Points{Point{.name = u"B"_s,
                            .files = {attachment(u"f1"_s, u"a.pdf"_s, u"v2"_s)},
                            .photos = {attachment(u"p1"_s, u"p.jpg"_s, u"v2"_s)}}}
            << QStringList{u"RP/"_s, u"RP/Loc_B_12/"_s, u"RP/Loc_B_12/a.pdf"_s, u"RP/Loc_B_12/p.jpg"_s}
            << QStringList{u"file f1 RP/Loc_B_12/a.pdf"_s, u"image p1 RP/Loc_B_12/p.jpg"_s}
            << QStringList{a.url(), attachment(u"p1"_s, u"p.jpg"_s, u"v2"_s).url()} << 0;

        // b.pdf still lies in the folder, so the folder stays while the record and the file of f1
        // go.
        QTest::newRow("removed attachment goes with its file")
            << Points{Point{.files = {a, b}}} << QStringList() << Points{Point{.files = {b}}}
            << QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/b.pdf"_s}
            << QStringList{u"file f2 RP/Loc_A_12/b.pdf"_s} << QStringList() << 0;

        // Point 1 still exists but lists nothing, so its folder Loc_A_12 must disappear, while RP/
        // stays for Loc_C_13.
        QTest::newRow("last attachment takes its folder along")
            << Points{Point{.files = {a}}, pointC} << QStringList() << Points{Point{}, pointC}
            << QStringList{u"RP/"_s, u"RP/Loc_C_13/"_s, u"RP/Loc_C_13/b.pdf"_s}
            << QStringList{u"file f2 RP/Loc_C_13/b.pdf"_s} << QStringList() << 0;

        // The photo is dropped and the reference file kept: the image pass must remove p.jpg
        // without taking the folder that still holds a.pdf.
        QTest::newRow("photo and file share a folder")
            << Points{pointA} << QStringList() << Points{Point{.files = {a}}}
            << QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/a.pdf"_s}
            << QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s} << QStringList() << 0;

        // The record still has its path, so the file's absence on disk must by itself lead to a
        // request.
        QTest::newRow("file deleted by hand is fetched again")
            << Points{Point{.files = {a}}} << QStringList{u"RP/Loc_A_12/a.pdf"_s} << Points{Point{.files = {a}}}
            << QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/a.pdf"_s}
            << QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s} << QStringList{a.url()} << 0;

        // f1 is no longer listed, but its file was already gone before the second round. Its
        // record is expected to remain with the old path, and nothing is requested.
        QTest::newRow("orphan whose file is gone stays")
            << Points{Point{.files = {a, b}}} << QStringList{u"RP/Loc_A_12/a.pdf"_s} << Points{Point{.files = {b}}}
            << QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/b.pdf"_s}
            << QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"file f2 RP/Loc_A_12/b.pdf"_s} << QStringList() << 0;

        // Without a location the first part of the folder name is the text "null", which gives
        // null_A_12. No point exists in the first round, so the second one creates all that is
        // expected here.
        QTest::newRow("point without base name files under null")
            << Points() << QStringList() << Points{Point{.location = std::nullopt, .files = {a}}}
            << QStringList{u"RP/"_s, u"RP/null_A_12/"_s, u"RP/null_A_12/a.pdf"_s}
            << QStringList{u"file f1 RP/null_A_12/a.pdf"_s} << QStringList{a.url()} << 0;

        // Slashes become underscores, so ../../evil.pdf turns into the single file name
        // .._.._evil.pdf. The folder built from ../up, a/b and .. is .._up_a_b__, one level deep
        // and ending in underscores where the gps value had dots.
        const Attachment evil = attachment(u"f9"_s, u"../../evil.pdf"_s);
        const Point climbing{.location = u"../up"_s, .name = u"a/b"_s, .gps = u".."_s, .files = {evil}};
        QTest::newRow("names from the server stay inside")
            << Points() << QStringList() << Points{climbing}
            << QStringList{u"RP/"_s, u"RP/.._up_a_b__/"_s, u"RP/.._up_a_b__/.._.._evil.pdf"_s}
            << QStringList{u"file f9 RP/.._up_a_b__/.._.._evil.pdf"_s} << QStringList{evil.url()} << 0;
        // Deleting must arrive at the same cleaned names as downloading did. The file and its
        // folder go and RP/ stays, while cleanup() checks that the two evil.pdf files outside are
        // untouched.
        QTest::newRow("names from the server are deleted inside")
            << Points{climbing} << QStringList()
            << Points{Point{.location = u"../up"_s, .name = u"a/b"_s, .gps = u".."_s}} << QStringList{u"RP/"_s}
            << QStringList() << QStringList() << 0;

        // Five of the six attachments lack something: no fileId, an empty one, no file name, an
        // empty one, or neither. That gives five skip messages, and only f1 is stored.
        QTest::newRow("attachments without fileId or fileName are left out")
            << Points() << QStringList()
            << Points{Point{.files = {a, Attachment{std::nullopt, u"n.pdf"_s}, attachment(QString(), u"e.pdf"_s),
                                      Attachment{u"f3"_s, std::nullopt}, attachment(u"f4"_s, QString()),
                                      Attachment{std::nullopt, std::nullopt}}}}
            << QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/a.pdf"_s}
            << QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s} << QStringList{a.url()} << 5;
        // An attachment that is left out counts as no longer listed, so its earlier record and
        // file go as well as the skip message being printed.
        QTest::newRow("attachment that lost its name goes")
            << Points{Point{.files = {a}}} << QStringList()
            << Points{Point{.files = {Attachment{u"f1"_s, std::nullopt}}}} << QStringList{u"RP/"_s} << QStringList()
            << QStringList() << 1;

        // The fileId identifies an attachment across points: the second listing adds no record, no
        // folder Loc_C_12 and no second request.
        QTest::newRow("fileId listed twice is filed under its first point")
            << Points() << QStringList() << Points{Point{.files = {a}}, Point{.id = 2, .name = u"C"_s, .files = {a}}}
            << QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/a.pdf"_s}
            << QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s} << QStringList{a.url()} << 0;
    }

    void fullPassesKeepFoldersInStep()
    {
        QFETCH(Points, before);
        QFETCH(QStringList, deletedByHand);
        QFETCH(Points, after);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, records);
        QFETCH(QStringList, requests);
        QFETCH(int, skipped);

        putPoints(before);
        runRendezvousPointFullPasses();
        // Taken after the first round, so that the end of the test can tell a record that was
        // updated from one that was deleted and stored anew.
        const QHash<QString, qint64> idsBefore = recordIds();
        for (const QString &file : deletedByHand) {
            QVERIFY(QFile::remove(root() + u'/' + file));
        }
        // From here the list covers the second round alone. paths is left as it is, since
        // cleanup() checks the targets of both rounds.
        script->requests.clear();
        putPoints(after);
        // Created after the first round, so that round's messages are not counted.
        hv::test::DebugPrintCapture capture;
        runRendezvousPointFullPasses();

        // The rows list entries in reading order, and sorting brings them into the listing's
        // order. records is compared as written and must already be sorted, because recordLines()
        // sorts its result.
        entries.sort();
        QCOMPARE(listing(), entries);
        QCOMPARE(recordLines(), records);
        QCOMPARE(script->requests, requests);
        QCOMPARE(capture.lines().filter(u"skip attachment without fileId or fileName"_s).size(), skipped);
        // No row makes a fetch fail, so each request must be matched by one success message.
        QCOMPARE(capture.lines().filter(u"successed: path = "_s).size(), requests.size());
        const QHash<QString, qint64> idsAfter = recordIds();
        // Only records present in both rounds are compared; new and removed ones have no
        // counterpart. A different id for the same kind and fileId would mean that the record had
        // been replaced instead of updated.
        for (auto it = idsAfter.cbegin(); it != idsAfter.cend(); ++it) {
            if (idsBefore.contains(it.key())) {
                QCOMPARE(it.value(), idsBefore.value(it.key()));
            }
        }
    }

    void cautionAttachmentsLieUnderTheirId()
    {
        const Attachment file = attachment(u"c1"_s, u"x.pdf"_s);
        const Attachment photo = attachment(u"c2"_s, u"y.jpg"_s);
        const Attachment other = attachment(u"c3"_s, u"z.jpg"_s);
        // The folder is named after the id, so the names play no part in the paths. Caution 7 has
        // one attachment of each kind and 8 only a photo, so it takes both passes to fill the two
        // folders.
        putCautions({caution(7, u"崖"_s, {file}, {photo}), caution(8, u"鉄塔"_s, {}, {other})});
        awaitTask(CautionFileDictionary::fullPass(*_container));
        awaitTask(CautionImageDictionary::fullPass(*_container));
        QCOMPARE(listing(), (QStringList{u"Caution/"_s, u"Caution/7/"_s, u"Caution/7/x.pdf"_s, u"Caution/7/y.jpg"_s,
                                         u"Caution/8/"_s, u"Caution/8/z.jpg"_s}));

        // A renamed caution keeps its folder; the photo it dropped and the caution that is gone lose theirs.
        const auto renamed = caution(7, u"急斜面"_s, {file}, {});
        putCautions({renamed});
        script->requests.clear();
        // The diff passes are handed caution 7 alone, yet the record and file of caution 8 must go
        // too. Looking for orphans therefore cannot stop at the owners handed in: 8 is missing
        // from the collection that putCautions() has just replaced.
        const QList<std::shared_ptr<Caution>> changed{renamed};
        awaitTask(CautionFileDictionary::diffPass(*_container, changed));
        awaitTask(CautionImageDictionary::diffPass(*_container, changed));
        QCOMPARE(listing(), (QStringList{u"Caution/"_s, u"Caution/7/"_s, u"Caution/7/x.pdf"_s}));
        QCOMPARE(recordLines(), QStringList{u"cautionFile c1 Caution/7/x.pdf"_s});
        QCOMPARE(script->requests, QStringList());
    }

    // A revised attachment keeps its file name under a new fileId: the old file is replaced, never kept in its
    // stead, and the orphan step leaves the new one alone.
    void revisedAttachmentUnderTheSameNameIsFetched_data()
    {
        // Four members and two kinds of pass give eight rows. The member names are the first words
        // of the lines recordLines() builds, so expected lines can be put together from them.
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("diff");
        for (const QString &member : {u"file"_s, u"image"_s, u"cautionFile"_s, u"cautionImage"_s}) {
            QTest::addRow("%s, full pass", qPrintable(member)) << member << false;
            QTest::addRow("%s, diff pass", qPrintable(member)) << member << true;
        }
    }

    void revisedAttachmentUnderTheSameNameIsFetched()
    {
        QFETCH(QString, member);
        QFETCH(bool, diff);
        // Both are called a.pdf, so the target path is the same for f1 and f5 while fileId, URL
        // and content differ.
        const Attachment old = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment revised = attachment(u"f5"_s, u"a.pdf"_s, u"v2"_s);
        const bool isCaution = member.startsWith(u"caution"_s);
        const auto run = [&](const QList<Attachment> &list) { passOver(member, diff, list); };
        const QString path = isCaution ? u"Caution/7/a.pdf"_s : u"RP/Loc_A_12/a.pdf"_s;

        run({old});
        script->requests.clear();
        run({revised});

        // The request must happen although a file already stands at the target path; that file
        // belongs to f1.
        QCOMPARE(script->requests, QStringList{revised.url()});
        QCOMPARE(recordLines(), QStringList{member + u" f5 "_s + path});
        QFile file(root() + u'/' + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The fake writes the URL into the file, so this tells the bytes of v2 from those of v1.
        QCOMPARE(file.readAll(), revised.url().toUtf8());
    }

    // A detail reads the records through the kind's read provider: once a pass ends, the provider shows what the
    // pass stored, moved or deleted, also where no re-download step followed (a new record last, an orphan).
    void readersSeeWhatAPassStored_data() { revisedAttachmentUnderTheSameNameIsFetched_data(); }

    void readersSeeWhatAPassStored()
    {
        QFETCH(QString, member);
        QFETCH(bool, diff);
        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment b = attachment(u"f2"_s, u"b.pdf"_s);
        // Watched, as an open detail watches it.
        const std::vector<hv::ProviderSubscription> watching = watchReaders();
        // The steps store a first record, add a second, then leave the first as an orphan. The
        // last step ends with a deletion and fetches nothing, so the provider must be refreshed
        // without a download to prompt it.
        const QStringList steps[] = {{u"a"_s}, {u"a"_s, u"b"_s}, {u"b"_s}};
        for (const QStringList &step : steps) {
            QList<Attachment> list;
            for (const QString &name : step) {
                list.append(name == u"a"_s ? a : b);
            }
            passOver(member, diff, list);
            QCOMPARE(readerLines(member), recordLines());
            // Keeps two equal but wrongly empty lists from passing: the steps must show one, two
            // and one record.
            QCOMPARE(readerLines(member).size(), step.size());
        }
    }

    // Two attachments of one owner under one file name (two cameras' "IMG_0001.JPG") are two files: the first keeps
    // the name, the later one, in the same pass or a later one, takes it suffixed with its fileId. Each row's file
    // holds its own bytes, through a second pass and a detail pass that fetches a missing one again.
    void sameNamedAttachmentsKeepTheirOwnFiles_data()
    {
        // Four members, two kinds of pass and two orders of arrival give sixteen rows.
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("diff");
        QTest::addColumn<bool>("secondLater");
        for (const QString &member : {u"file"_s, u"image"_s, u"cautionFile"_s, u"cautionImage"_s}) {
            for (const bool diff : {false, true}) {
                const char *pass = diff ? "diff" : "full";
                QTest::addRow("%s, %s pass, both at once", qPrintable(member), pass) << member << diff << false;
                QTest::addRow("%s, %s pass, second later", qPrintable(member), pass) << member << diff << true;
            }
        }
    }

    void sameNamedAttachmentsKeepTheirOwnFiles()
    {
        QFETCH(QString, member);
        QFETCH(bool, diff);
        QFETCH(bool, secondLater);
        // The two attachments share the file name but not the fileId or the version, so their
        // URLs, and with them their bytes, can be told apart.
        const Attachment first = attachment(u"f1"_s, u"IMG_0001.JPG"_s);
        const Attachment second = attachment(u"f2"_s, u"IMG_0001.JPG"_s, u"v2"_s);
        const QString folder = member.startsWith(u"caution"_s) ? u"Caution/7/"_s : u"RP/Loc_A_12/"_s;
        // The suffix goes in front of the extension: IMG_0001.JPG with fileId f2 becomes
        // IMG_0001_f2.JPG. The expected names are the same whether both arrive at once or the
        // second comes later.
        const QStringList records{member + u" f1 "_s + folder + u"IMG_0001.JPG"_s,
                                  member + u" f2 "_s + folder + u"IMG_0001_f2.JPG"_s};

        // In this case a stored row already holds the plain name when the second attachment
        // appears, so the next pass must give out the suffixed name without moving the first file.
        if (secondLater) {
            passOver(member, diff, {first});
        }
        passOver(member, diff, {first, second});
        QCOMPARE(recordLines(), records);
        QCOMPARE(storedBytes(member), (QStringList{first.url(), second.url()}));

        // Repeating the pass must lead to the same places. A row that changed its place would show
        // up as a request or as a different line.
        script->requests.clear();
        passOver(member, diff, {first, second});
        QCOMPARE(script->requests, QStringList());
        QCOMPARE(recordLines(), records);

        // Only the suffixed file is removed. The detail pass must restore it at the stored row's
        // own place; going by the file name alone would lead to IMG_0001.JPG and overwrite the
        // first attachment.
        QVERIFY(QFile::remove(root() + u'/' + folder + u"IMG_0001_f2.JPG"_s));
        detailPassOver(member, u"f2"_s);
        QCOMPARE(script->requests, QStringList{second.url()});
        QCOMPARE(recordLines(), records);
        QCOMPARE(storedBytes(member), (QStringList{first.url(), second.url()}));
    }

    // Two rows stored on one file, as before places were handed out: the later row moves to its suffixed name, and
    // both are fetched again, since the file may hold either one's bytes.
    void rowsThatSharedAFileAreParted()
    {
        const Attachment first = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment second = attachment(u"f2"_s, u"a.pdf"_s, u"v2"_s);
        putPoints({Point{.files = {first, second}}});
        const QString shared = root() + u"/RP/Loc_A_12/a.pdf"_s;
        QVERIFY(QDir().mkpath(QFileInfo(shared).path()));
        QFile file(shared);
        // The shared file gets the second attachment's bytes, although the first row is the one
        // that keeps this place. Treating the file as the first row's content because it exists
        // would leave the wrong bytes there.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(second.url().toUtf8()) > 0);
        // Closing writes out the buffered bytes before the pass looks at the file.
        file.close();
        QList<std::shared_ptr<RendezvousPointFile>> rows;
        for (const Attachment &a : {first, second}) {
            rows.append(std::make_shared<RendezvousPointFile>(RendezvousPointFile{.fileId = a.fileId,
                                                                                  .url = a.url(),
                                                                                  .fileName = a.fileName,
                                                                                  .locationName = u"Loc"_s,
                                                                                  .rendezvousPointName = u"A"_s,
                                                                                  .gpsNumber = u"12"_s,
                                                                                  .path = shared}));
        }
        // The rows go in directly, both with the same path, because the passes themselves now give
        // each row its own place.
        putFiles(rows);

        awaitTask(RendezvousPointFileDictionary::fullPass(*_container));
        QCOMPARE(script->requests, (QStringList{first.url(), second.url()}));
        QCOMPARE(recordLines(), (QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"file f2 RP/Loc_A_12/a_f2.pdf"_s}));
        // Each file now holds the bytes of its own row, so the old content of a.pdf was replaced
        // and not just kept.
        QCOMPARE(storedBytes(u"file"_s), (QStringList{first.url(), second.url()}));
    }

    // What a kill left of a download (a save file's temporary file) goes with the next pass, so an emptied folder
    // goes too; other files stay.
    void leftoversOfKilledDownloadsGo()
    {
        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        putPoints({Point{.files = {a}}});
        runRendezvousPointFullPasses();
        // Qt replaces the six X with random characters, which gives a name like the one a save
        // file for a.pdf uses while it is being written. Auto-removal is switched off so that the
        // file outlives the object, as it would after a kill.
        QTemporaryFile leftover(root() + u"/RP/Loc_A_12/a.pdf.XXXXXX"_s);
        leftover.setAutoRemove(false);
        QVERIFY(leftover.open());
        // Named only when asked: an open temporary file may have no name in its folder yet.
        const QString leftoverName = leftover.fileName();
        leftover.close();
        QVERIFY(QFile::exists(leftoverName));
        // This name also starts with "a.pdf." but has five more letters instead of six. The pass
        // must tell it from a leftover and keep it with its folder, though no record refers to
        // either.
        QFile unrelated(root() + u"/RP/Loc_B_12/a.pdf.notes"_s);
        QVERIFY(QDir().mkpath(root() + u"/RP/Loc_B_12"_s) && unrelated.open(QIODevice::WriteOnly));
        unrelated.close();

        // The point now lists nothing, so a.pdf becomes an orphan. Loc_A_12 can be removed only if
        // the leftover goes as well.
        putPoints({Point{}});
        runRendezvousPointFullPasses();
        QCOMPARE(listing(), (QStringList{u"RP/"_s, u"RP/Loc_B_12/"_s, u"RP/Loc_B_12/a.pdf.notes"_s}));
    }

    void diffPassOverPointWithPhotosOnly()
    {
        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment photo = attachment(u"p1"_s, u"p.jpg"_s);
        putPoints({Point{.files = {a}}});
        awaitTask(RendezvousPointFileDictionary::fullPass(*_container));
        const Point photosOnly{.id = 2, .name = u"C"_s, .gps = u"13"_s, .photos = {photo}};
        putPoints({Point{.files = {a}}, photosOnly});
        script->requests.clear();

        // Both diff passes get only the second point, which has no reference files. The file pass
        // must request nothing, and it must not take f1 for an orphan just because its owner is
        // not among the changed points.
        const QList<std::shared_ptr<RendezvousPoint>> changed{rendezvousPoint(photosOnly)};
        awaitTask(RendezvousPointImageDictionary::diffPass(*_container, changed));
        awaitTask(RendezvousPointFileDictionary::diffPass(*_container, changed));
        QCOMPARE(script->requests, QStringList{photo.url()});
        QCOMPARE(recordLines(), (QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"image p1 RP/Loc_C_13/p.jpg"_s}));
        QCOMPARE(listing(), (QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/a.pdf"_s, u"RP/Loc_C_13/"_s,
                                         u"RP/Loc_C_13/p.jpg"_s}));
    }

    void detailPassEnsuresOneFile()
    {
        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment b = attachment(u"f2"_s, u"b.pdf"_s);
        putPoints({Point{.files = {a, b}}});
        // A failed fetch must not end the pass: f1 keeps a record without a path, shown as "-",
        // and b is still downloaded.
        script->failing.insert(a.url());
        awaitTask(RendezvousPointFileDictionary::fullPass(*_container));
        QCOMPARE(recordLines(), (QStringList{u"file f1 -"_s, u"file f2 RP/Loc_A_12/b.pdf"_s}));

        // The dialog hands in the record it read; the pass fetches it and stores its path.
        script->failing.clear();
        const auto stored = storedFile(u"f1"_s);
        QVERIFY(stored);
        // The record has no path yet, so the place is worked out from its names: folder Loc_A_12
        // and file a.pdf.
        const QString path = RendezvousPointFileDictionary::getPath(*stored);
        QCOMPARE(path, root() + u"/RP/Loc_A_12/a.pdf"_s);
        awaitTask(RendezvousPointFileDictionary::detailPass(stored, path, *_container));
        QCOMPARE(recordLines(), (QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"file f2 RP/Loc_A_12/b.pdf"_s}));
        // The same id as before shows that the existing row was updated and no second one added.
        QCOMPARE(storedFile(u"f1"_s)->id, stored->id);
        QVERIFY(QFile::exists(path));

        // A record built from an attachment that is stored already is not stored twice.
        auto fresh = std::make_shared<RendezvousPointFile>(RendezvousPointFile{.fileId = u"f2"_s,
                                                                               .url = b.url(),
                                                                               .fileName = u"b.pdf"_s,
                                                                               .locationName = u"Loc"_s,
                                                                               .rendezvousPointName = u"A"_s,
                                                                               .gpsNumber = u"12"_s});
        script->requests.clear();
        awaitTask(RendezvousPointFileDictionary::detailPass(fresh, RendezvousPointFileDictionary::getPath(*fresh),
                                                            *_container));
        // The record handed in has neither a path nor an id from the database, yet still two rows
        // exist: its fileId leads to the stored f2. The file is on disk already, so nothing is
        // requested.
        QCOMPARE(recordLines(), (QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"file f2 RP/Loc_A_12/b.pdf"_s}));
        QCOMPARE(script->requests, QStringList());
    }

    // The repository as it is: the body ends early, so the save file is dropped.
    void interruptedDownloadIsFetchedByTheNextPass()
    {
        hv::test::ScriptedHttpServer server;
        QVERIFY(server.isListening());
        // The server's origin and the limits are set before makeContainer(false), so they are in
        // force before the container with the real repositories is built.
        hv::test::AppFixture::useServers(server.origin(), server.origin());
        hv::test::AppFixture::useDownloadLimits(
            hv::FileDownloadLimits{hv::test::kPatientLimits, hv::test::kPatientLimits});
        makeContainer(false);
        const QByteArray body = "%PDF-1.4 attachment body";
        hv::dev::ReplyScript cut = hv::dev::ReplyScript::text(200, body, "application/pdf");
        // The first reply breaks off after 5 bytes, well short of the 24-byte body; the second is
        // complete. They are queued in the order in which the two passes will ask.
        cut.closeAfterBytes = 5;
        server.enqueue(cut).enqueue(hv::dev::ReplyScript::text(200, body, "application/pdf"));
        const QString url = server.origin() + u"/heli/api/v1/files/a.pdf"_s;
        auto point = rendezvousPoint(Point{});
        // The helpers build URLs for another host, so the reference file is set by hand to one
        // that the scripted server answers.
        point->referenceFiles = hv::ConstList<std::shared_ptr<FileDetail>>{
            std::make_shared<FileDetail>(FileDetail{.fileId = u"f1"_s, .url = url, .fileName = u"a.pdf"_s})};
        // putPoints() takes Point values and would build its own URLs, so the finished record is
        // written directly. The handle is already that of the new container.
        awaitTask(_db->write(&replaceAll<RendezvousPoint>, &hv::rendezvousPointSchema(),
                             QList<std::shared_ptr<RendezvousPoint>>{point}));

        awaitTask(RendezvousPointFileDictionary::fullPass(*_container));
        QCOMPARE(recordLines(), QStringList{u"file f1 -"_s});
        // The filter matches any entry containing a.pdf, so it would also find a temporary file
        // left beside the target.
        QCOMPARE(listing().filter(u"a.pdf"_s), QStringList());
        const qint64 id = storedFile(u"f1"_s)->id;

        hv::test::DebugPrintCapture capture;
        awaitTask(RendezvousPointFileDictionary::fullPass(*_container));
        QCOMPARE(recordLines(), QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s});
        QCOMPARE(listing(), (QStringList{u"RP/"_s, u"RP/Loc_A_12/"_s, u"RP/Loc_A_12/a.pdf"_s}));
        QFile file(root() + u"/RP/Loc_A_12/a.pdf"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        // The second pass fills in the path of the row the first one left behind instead of adding
        // another.
        QCOMPARE(storedFile(u"f1"_s)->id, id);
        QCOMPARE(capture.lines(), QStringList{u"successed: path = "_s + file.fileName()});
        // One request for each pass: the cut download is not repeated within the first pass but
        // left to the second.
        QCOMPARE(server.requests().size(), 2);
    }

    void passesOfOneKindRunOneAfterTheOther()
    {
        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment b = attachment(u"f2"_s, u"b.pdf"_s);
        const Attachment photo = attachment(u"p1"_s, u"p.jpg"_s);
        const Point second{.id = 2, .name = u"C"_s, .gps = u"13"_s, .files = {b}};
        putPoints({Point{.files = {a}, .photos = {photo}}, second});
        // Declared before the tasks, so it is destroyed after them and the pointer in
        // script->gates stays valid while they run.
        hv::test::Gate holdFirstFile;
        script->gates.insert(a.url(), &holdFirstFile);

        // Tasks start when they are created, so this pass is already held at the first file when
        // the next two begin. The order of these statements decides which pass waits for which.
        QCoro::Task<> full = logged(RendezvousPointFileDictionary::fullPass(*_container), u"full"_s);
        // The diff pass gets only the second point. By the time its turn comes the full pass has
        // fetched b, so the log expected below has a single fetch of b.
        QCoro::Task<> diff = logged(RendezvousPointFileDictionary::diffPass(
                                        *_container, QList<std::shared_ptr<RendezvousPoint>>{rendezvousPoint(second)}),
                                    u"diff"_s);
        QCoro::Task<> photos = logged(RendezvousPointImageDictionary::fullPass(*_container), u"photos"_s);
        // The photos do not wait for the files; the diff pass waits for the full one.
        QVERIFY(QTest::qWaitFor([] { return script->log.contains(u"end photos"_s); }, 20000));
        // The image pass is through while the file pass is still held at a. A diff pass running
        // alongside would have asked for b by now.
        QVERIFY(script->log.contains(u"fetch "_s + a.url()));
        QVERIFY(!script->log.contains(u"fetch "_s + b.url()));

        holdFirstFile.open();
        awaitTask(std::move(full));
        awaitTask(std::move(diff));
        awaitTask(std::move(photos));
        // The reference-file member's events, in the order they happened.
        QStringList ordered;
        for (const QString &event : std::as_const(script->log)) {
            // Each URL matches both its "fetch" and its "done" entry. The photo's entries are left
            // out because the two kinds run independently of each other.
            if (event.endsWith(a.url()) || event.endsWith(b.url()) || event == u"end full"_s ||
                event == u"end diff"_s) {
                ordered.append(event);
            }
        }
        // "end full" comes after both files, and "end diff" follows without a further fetch.
        QCOMPARE(ordered, (QStringList{u"fetch "_s + a.url(), u"done "_s + a.url(), u"fetch "_s + b.url(),
                                       u"done "_s + b.url(), u"end full"_s, u"end diff"_s}));
    }

    void cancelledPassStopsBetweenFiles()
    {
        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment b = attachment(u"f2"_s, u"b.pdf"_s);
        const Attachment c = attachment(u"f3"_s, u"c.pdf"_s);
        putPoints({Point{.files = {a, b, c}}});
        // No point lists this fileId. The row has no path, so recordLines() prints it as "file
        // orphan -".
        putFiles({std::make_shared<RendezvousPointFile>(
            RendezvousPointFile{.fileId = u"orphan"_s, .fileName = u"o.pdf"_s, .locationName = u"Loc"_s})});
        hv::test::Gate holdFirstFile;
        script->gates.insert(a.url(), &holdFirstFile);
        const hv::CancellationToken token;

        QCoro::Task<> pass = RendezvousPointFileDictionary::fullPass(*_container, token);
        // Waits until the first fetch has begun, so that the cancel falls in the middle of a file.
        // Opening the gate only after cancel() makes sure the pass finds the token cancelled when
        // that file is done.
        QVERIFY(QTest::qWaitFor([] { return !script->requests.isEmpty(); }, 20000));
        token.cancel();
        holdFirstFile.open();
        awaitTask(std::move(pass));
        // The file under way is finished and recorded; no further file is fetched and no orphan deleted.
        QCOMPARE(script->requests, QStringList{a.url()});
        QCOMPARE(recordLines(), (QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"file orphan -"_s}));

        // A pass given a cancelled token does nothing.
        awaitTask(RendezvousPointFileDictionary::fullPass(*_container, token));
        QCOMPARE(script->requests, QStringList{a.url()});
        QCOMPARE(recordLines(), (QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s, u"file orphan -"_s}));
    }

    // The program closes while a pass downloads and another pass of the kind waits for its turn: the file under
    // way is recorded, and neither pass goes on through the closed container.
    void closingEndsThePasses()
    {
        const Attachment a = attachment(u"f1"_s, u"a.pdf"_s);
        const Attachment b = attachment(u"f2"_s, u"b.pdf"_s);
        const Point point{.files = {a, b}};
        putPoints({point});
        hv::test::Gate holdFirstFile;
        script->gates.insert(a.url(), &holdFirstFile);

        QCoro::Task<> full = RendezvousPointFileDictionary::fullPass(*_container);
        QCoro::Task<> diff = RendezvousPointFileDictionary::diffPass(
            *_container, QList<std::shared_ptr<RendezvousPoint>>{rendezvousPoint(point)});
        QVERIFY(QTest::qWaitFor([] { return !script->requests.isEmpty(); }, 20000));
        // Both passes were given a reference to this container, so from here on they must not
        // touch it. _db keeps its own shared handle to the database, through which recordLines()
        // still reads below.
        _container.reset();
        holdFirstFile.open();
        awaitTask(std::move(full));
        awaitTask(std::move(diff));
        // b is requested neither by the interrupted full pass nor by the diff pass that was
        // waiting.
        QCOMPARE(script->requests, QStringList{a.url()});
        QCOMPARE(recordLines(), QStringList{u"file f1 RP/Loc_A_12/a.pdf"_s});
    }

private:
    // One pass of the member over owner 7 (a caution) or the point Loc_A_12 holding the attachments.
    void passOver(const QString &member, bool diff, const QList<Attachment> &list)
    {
        const bool isPhoto = member.endsWith(u"mage"_s);
        const QList<Attachment> none;
        if (member.startsWith(u"caution"_s)) {
            // The attachments go to one list and the other stays empty, so the pass under test is
            // the only one with work. Id 7 gives the folder Caution/7.
            const auto owner = caution(7, u"崖"_s, isPhoto ? none : list, isPhoto ? list : none);
            putCautions({owner});
            const QList<std::shared_ptr<Caution>> changed{owner};
            if (isPhoto) {
                awaitTask(diff ? CautionImageDictionary::diffPass(*_container, changed)
                               : CautionImageDictionary::fullPass(*_container));
            } else {
                awaitTask(diff ? CautionFileDictionary::diffPass(*_container, changed)
                               : CautionFileDictionary::fullPass(*_container));
            }
            return;
        }
        const Point point = isPhoto ? Point{.photos = list} : Point{.files = list};
        // The owners are stored before the pass, and the diff pass gets the same data as its
        // change. Full and diff rows can therefore expect the same result.
        putPoints({point});
        const QList<std::shared_ptr<RendezvousPoint>> changed{rendezvousPoint(point)};
        if (isPhoto) {
            awaitTask(diff ? RendezvousPointImageDictionary::diffPass(*_container, changed)
                           : RendezvousPointImageDictionary::fullPass(*_container));
        } else {
            awaitTask(diff ? RendezvousPointFileDictionary::diffPass(*_container, changed)
                           : RendezvousPointFileDictionary::fullPass(*_container));
        }
    }

    // The detail's fetch of one stored attachment of the member, at the path getPath gives it.
    template <class R, class Fetch>
    void detailPassOf(const hv::Schema<R> &schema, const QString &fileId, Fetch fetch)
    {
        // A fileId without a stored row leads to no fetch and no error here; the caller notices
        // through the requests it expects.
        for (const std::shared_ptr<R> &record : all(schema)) {
            if (record->fileId == fileId) {
                awaitTask(fetch(record));
            }
        }
    }

    void detailPassOver(const QString &member, const QString &fileId)
    {
        // The lambdas below hold this by reference. That is enough, because detailPassOf() awaits
        // each task before it returns.
        hv::ProviderContainer &container = *_container;
        if (member == u"file"_s) {
            detailPassOf(hv::rendezvousPointFileSchema(), fileId, [&container](std::shared_ptr<RendezvousPointFile> r) {
                // The path is worked out in a statement of its own because the next one moves the
                // record away. Within one argument list the order of the two would not be fixed.
                const QString path = RendezvousPointFileDictionary::getPath(*r);
                return RendezvousPointFileDictionary::detailPass(std::move(r), path, container);
            });
        } else if (member == u"image"_s) {
            detailPassOf(hv::rendezvousPointImageSchema(), fileId,
                         [&container](std::shared_ptr<hv::RendezvousPointImage> r) {
                             const QString path = RendezvousPointImageDictionary::getPath(*r);
                             return RendezvousPointImageDictionary::detailPass(std::move(r), path, container);
                         });
        } else if (member == u"cautionFile"_s) {
            detailPassOf(hv::cautionFileSchema(), fileId, [&container](std::shared_ptr<hv::CautionFile> r) {
                const QString path = CautionFileDictionary::getPath(*r);
                return CautionFileDictionary::detailPass(std::move(r), path, container);
            });
        } else {
            detailPassOf(hv::cautionImageSchema(), fileId, [&container](std::shared_ptr<hv::CautionImage> r) {
                const QString path = CautionImageDictionary::getPath(*r);
                return CautionImageDictionary::detailPass(std::move(r), path, container);
            });
        }
    }

    // The bytes of every stored row's file of the member, in fileId order ("-" when it has none).
    QStringList storedBytes(const QString &member)
    {
        QStringList bytes;
        const auto add = [&bytes](const auto &records) {
            // The map sorts by fileId, so the result does not depend on the order in which the
            // database returns the rows. Two rows with the same fileId would merge into one and
            // make the result too short.
            QMap<QString, QString> byId;
            for (const auto &record : records) {
                // A row without a path gives an empty file name, which cannot be opened and so
                // counts as "-".
                QFile file(record->path.value_or(QString()));
                byId.insert(record->fileId.value_or(QString()),
                            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"-"_s);
            }
            bytes = byId.values();
        };
        if (member == u"file"_s) {
            add(all(hv::rendezvousPointFileSchema()));
        } else if (member == u"image"_s) {
            add(all(hv::rendezvousPointImageSchema()));
        } else if (member == u"cautionFile"_s) {
            add(all(hv::cautionFileSchema()));
        } else {
            add(all(hv::cautionImageSchema()));
        }
        return bytes;
    }

    QString documents() const { return _app->directories()->documents(); }
    // Must be the folder the dictionaries file under: recordLines(), listing() and the check in
    // cleanup() all measure paths from here.
    QString root() const { return documents() + u"/KIVO Nure"_s; }

    // Called by init() and again by the interrupted-download case. The overrides are handed to the
    // container's constructor, so changing between fake and real repositories takes a new
    // container, and with it a new database handle.
    void makeContainer(bool fakeRepositories)
    {
        _db.reset();
        _container.reset();
        std::vector<hv::ProviderOverride> overrides{
            hv::appDirectoryProvider.overrideWithValue(_app->directories()->applicationSupport())};
        if (!fakeRepositories) {
            // The real downloads are not sent without a token.
            hv::TokenStorage::install(std::make_shared<hv::test::MemorySecureStore>());
            // install() comes first, so that the token goes into the in-memory store.
            awaitTask(hv::TokenStorage::write(u"t"_s));
        }
        if (fakeRepositories) {
            overrides.push_back(hv::rendezvousPointFilesRepositoryProvider.overrideWithValue(
                std::shared_ptr<hv::RendezvousPointFilesRepository>(std::make_shared<FakeRendezvousPointFiles>())));
            overrides.push_back(hv::cautionFilesRepositoryProvider.overrideWithValue(
                std::shared_ptr<hv::CautionFilesRepository>(std::make_shared<FakeCautionFiles>())));
        }
        _container = std::make_unique<hv::ProviderContainer>(_clock, std::move(overrides));
        // Awaited here, so a test starts with the database open.
        _db = awaitProvider(*_container, hv::isarProvider);
    }

    // Files come before photos, and expected request lists rely on it: the name-change row lists
    // the reference file's URL ahead of the photo's.
    void runRendezvousPointFullPasses()
    {
        awaitTask(RendezvousPointFileDictionary::fullPass(*_container));
        awaitTask(RendezvousPointImageDictionary::fullPass(*_container));
    }

    // Replaces the whole collection, so leaving a point out of the argument is how a test deletes
    // it.
    void putPoints(const Points &points)
    {
        QList<std::shared_ptr<RendezvousPoint>> records;
        for (const Point &point : points) {
            records.append(rendezvousPoint(point));
        }
        awaitTask(_db->write(&replaceAll<RendezvousPoint>, &hv::rendezvousPointSchema(), records));
    }

    void putCautions(QList<std::shared_ptr<Caution>> cautions)
    {
        awaitTask(_db->write(&replaceAll<Caution>, &hv::cautionSchema(), std::move(cautions)));
    }

    // Sets up attachment rows without running a pass, for cases that need a particular state to
    // start from.
    void putFiles(QList<std::shared_ptr<RendezvousPointFile>> files)
    {
        awaitTask(_db->write(&replaceAll<RendezvousPointFile>, &hv::rendezvousPointFileSchema(), std::move(files)));
    }

    // Reads through _db and not through the read providers. It therefore shows what is stored even
    // if a provider was not refreshed, and it works after the container is gone.
    template <class R>
    QList<std::shared_ptr<R>> all(const hv::Schema<R> &schema)
    {
        return awaitTask(_db->read(&readAll<R>, &schema));
    }

    // Returns null if no row has the fileId.
    std::shared_ptr<RendezvousPointFile> storedFile(const QString &fileId)
    {
        for (const auto &record : all(hv::rendezvousPointFileSchema())) {
            if (record->fileId == fileId) {
                return record;
            }
        }
        return {};
    }

    // "<kind> <fileId> <path below the attachment folder, or ->" for every stored record, sorted.
    QStringList recordLines()
    {
        QStringList lines;
        const auto add = [&](const QString &kind, const auto &records) {
            for (const auto &record : records) {
                // Paths are given relative to the attachment folder, so one that lay outside would
                // stand out by a leading "..".
                const QString path = record->path ? QDir(root()).relativeFilePath(*record->path) : u"-"_s;
                lines.append(kind + u' ' + record->fileId.value_or(u"?"_s) + u' ' + path);
            }
        };
        add(u"file"_s, all(hv::rendezvousPointFileSchema()));
        add(u"image"_s, all(hv::rendezvousPointImageSchema()));
        add(u"cautionFile"_s, all(hv::cautionFileSchema()));
        add(u"cautionImage"_s, all(hv::cautionImageSchema()));
        lines.sort();
        return lines;
    }

    // The callbacks do nothing; what counts is that the providers have a listener. The caller must
    // keep the returned subscriptions for as long as it wants them watched, and let go of them
    // before the container is destroyed.
    std::vector<hv::ProviderSubscription> watchReaders()
    {
        const auto ignore = [](const auto &, const auto &) {};
        std::vector<hv::ProviderSubscription> subscriptions;
        subscriptions.push_back(_container->listen(hv::rendezvousPointFileProvider, ignore));
        subscriptions.push_back(_container->listen(hv::rendezvousPointImageProvider, ignore));
        subscriptions.push_back(_container->listen(hv::cautionFileProvider, ignore));
        subscriptions.push_back(_container->listen(hv::cautionImageProvider, ignore));
        return subscriptions;
    }

    // recordLines' lines of the member as its read provider shows them.
    QStringList readerLines(const QString &member)
    {
        // Uses the same line format as recordLines() so that the two can be compared directly.
        // That comparison holds only while a test stores rows of a single member, since
        // recordLines() covers all four.
        QStringList lines;
        const auto add = [&](const auto &records) {
            for (const auto &record : records) {
                const QString path = record->path ? QDir(root()).relativeFilePath(*record->path) : u"-"_s;
                lines.append(member + u' ' + record->fileId.value_or(u"?"_s) + u' ' + path);
            }
        };
        if (member == u"file"_s) {
            add(awaitProvider(*_container, hv::rendezvousPointFileProvider));
        } else if (member == u"image"_s) {
            add(awaitProvider(*_container, hv::rendezvousPointImageProvider));
        } else if (member == u"cautionFile"_s) {
            add(awaitProvider(*_container, hv::cautionFileProvider));
        } else {
            add(awaitProvider(*_container, hv::cautionImageProvider));
        }
        lines.sort();
        return lines;
    }

    QHash<QString, qint64> recordIds()
    {
        // The kind is part of the key because a file and an image could carry the same fileId.
        // Only the two rendezvous-point kinds are covered, the ones whose ids are compared.
        QHash<QString, qint64> ids;
        for (const auto &record : all(hv::rendezvousPointFileSchema())) {
            ids.insert(u"file "_s + record->fileId.value_or(QString()), record->id);
        }
        for (const auto &record : all(hv::rendezvousPointImageSchema())) {
            ids.insert(u"image "_s + record->fileId.value_or(QString()), record->id);
        }
        return ids;
    }

    QStringList listing() const { return hv::test::folderListing(root()); }

    // Members are destroyed in reverse order, so the database handle goes before the container,
    // and the container before the fixture and the clock it was built with. Keep that in mind when
    // moving a declaration.
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::optional<FetchScript> _script;
    std::unique_ptr<hv::ProviderContainer> _container;
    std::shared_ptr<hv::LocalDb> _db;
};

// The coroutines need an event loop but no window, so an application object without GUI is enough.
// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestAttachmentDictionaries)
#include "tst_attachment_dictionaries.moc"
