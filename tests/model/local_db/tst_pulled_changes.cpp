// The pulls after an edit of both kinds, as the pulls' table states them, through the program's own client
// against a scripted server, with the real store, preferences and attachment folders; downloads write their URL.
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "common/constant/preference_key.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/local_db.h"
#include "model/repository/caution_files_repository.h"
#include "model/repository/rendezvous_point_files_repository.h"
#include "platform/http/download_roots.h"
#include "state/provider_container.h"
#include "support/await_task.h"
#include "support/change_list_pull_rig.h"
#include "support/folder_listing.h"
#include "support/toy_schema.h"
#include "ui/caution/caution_diff_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"

using namespace Qt::StringLiterals;
using hv::test::awaitTask;
using hv::test::ReplyScript;
namespace Key = hv::PreferenceKey;

namespace {

// Does the work of a download without a network: the file's content is the URL it would have come
// from. The strings are taken by value so that the coroutine owns them.
QCoro::Task<void> writeUrl(QString url, QString path)
{
    // The path goes through the same confinement to the installed download roots that the storage
    // functions are tested against.
    const QString target = hv::DownloadRoots::confine(path);
    // QFile::open does not create missing parent folders, and the owner's folder does not exist
    // before its first attachment.
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(url.toUtf8());
    }
    co_return;
}

// Replaces only the fetching of rendezvous point files, so the choice of path and the storing of
// rows remain the program's own.
class WritingRendezvousPointFiles final : public hv::RendezvousPointFilesRepository
{
public:
    QCoro::Task<void> fetchFiles(QString url, QString path) override { return writeUrl(url, path); }
};

// The same replacement for cautions, a separate class because each kind has its own repository
// interface.
class WritingCautionFiles final : public hv::CautionFilesRepository
{
public:
    QCoro::Task<void> fetchFiles(QString url, QString path) override { return writeUrl(url, path); }
};

// One owner with a reference file and a photo, from change time "t1".
QByteArray replyOf(const QString &kind)
{
    // The two kinds name their attachment lists differently but carry the same ids and file names,
    // so the rows of both can expect f1 with a.pdf and p1 with b.jpg.
    const QByteArray attachments =
        kind == u"caution"_s
            ? R"("cautionReferenceFiles":[{"fileId":"f1","url":"https://files.test/a","fileName":"a.pdf"}],)"
              R"("cautionVicinityPhotoFiles":[{"fileId":"p1","url":"https://files.test/b","fileName":"b.jpg"}])"
            : R"("referenceFiles":[{"fileId":"f1","url":"https://files.test/a","fileName":"a.pdf"}],)"
              R"("vicinityPhotoFiles":[{"fileId":"p1","url":"https://files.test/b","fileName":"b.jpg"}])";
    const QByteArray owner = kind == u"caution"_s ? QByteArray(R"({"cautions":[{"cautionId":1,"cautionName":"c",)")
                                                  : QByteArray(R"({"rendezvousPoints":[{"rendezvousPointId":1,)"
                                                               R"("rendezvousPointName":"p","locationName":"L",)");
    // The owner part leaves its object and list open; they are closed here, after the attachments
    // have been added as further fields of the owner.
    return owner + attachments + R"(}],"latestUpdatedAt":"t1"})";
}

} // namespace

// Each row pulls one reply into a fresh rig and then checks four things: the notifier's error
// state, the stored change time, the files on disk and the attachment rows.
class TestPulledChanges final : public QObject
{
    Q_OBJECT

private slots:
    // The rig is built in the test body, since it depends on the row's kind, but it is dropped
    // here so that a failed comparison does not leave it to the next row.
    void cleanup() { _rig.reset(); }

    // A pass that fails keeps the change time for both kinds, so the next pull brings the same changes and their
    // attachments again; the records are stored by then. Reference files go before photos: a failed file pass
    // leaves the photos unfetched, a failed photo pass leaves the reference file in place.
    void aFailedPassKeepsTheChangeTime_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failing"); // the collection whose rows are refused, or none
        QTest::addColumn<QString>("time");
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("rows");
        // The folder of a caution is named by its id, 1. That of a point starts with its
        // locationName L and its name p, both from the reply.
        const QStringList bothCaution{u"Caution/"_s, u"Caution/1/"_s, u"Caution/1/a.pdf"_s, u"Caution/1/b.jpg"_s};
        const QStringList bothPoint{u"RP/"_s, u"RP/L_p_null/"_s, u"RP/L_p_null/a.pdf"_s, u"RP/L_p_null/b.jpg"_s};
        QTest::newRow("caution, none fails")
            << u"caution"_s << QString() << u"t1"_s << bothCaution << QStringList{u"f1"_s, u"p1"_s};
        // The reference file is on disk although its row was refused, so the download comes before
        // the insert. With that pass failed, b.jpg is never fetched and no row is stored.
        QTest::newRow("caution, files fail")
            << u"caution"_s << u"CautionFile"_s << u"t0"_s
            << QStringList{u"Caution/"_s, u"Caution/1/"_s, u"Caution/1/a.pdf"_s} << QStringList();
        // Both downloads are done by the time the photo's row is refused. The file pass before it
        // keeps its row f1, yet the change time stays at t0.
        QTest::newRow("caution, photos fail")
            << u"caution"_s << u"CautionImage"_s << u"t0"_s << bothCaution << QStringList{u"f1"_s};
        QTest::newRow("rendezvous point, none fails")
            << u"rp"_s << QString() << u"t1"_s << bothPoint << QStringList{u"f1"_s, u"p1"_s};
        // Points must behave as cautions do: the file is written, its row is refused and the photo
        // pass does not begin.
        QTest::newRow("rendezvous point, files fail")
            << u"rp"_s << u"RendezvousPointFile"_s << u"t0"_s
            << QStringList{u"RP/"_s, u"RP/L_p_null/"_s, u"RP/L_p_null/a.pdf"_s} << QStringList();
        QTest::newRow("rendezvous point, photos fail")
            << u"rp"_s << u"RendezvousPointImage"_s << u"t0"_s << bothPoint << QStringList{u"f1"_s};
    }
    void aFailedPassKeepsTheChangeTime()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failing);
        QFETCH(QString, time);
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, rows);
        const bool isCaution = kind == u"caution"_s;
        // The rig gets the preference key of the kind's change time, so storeTime and storedTime
        // below work on the time that this pull uses. Both repositories are replaced in either
        // case, and the pull uses the one of its kind.
        _rig.emplace(isCaution ? Key::kCautionUpdatedAt : Key::kRendezvousPointUpdatedAt,
                     std::vector{hv::rendezvousPointFilesRepositoryProvider.overrideWith(
                                     [](hv::Ref) -> std::shared_ptr<hv::RendezvousPointFilesRepository> {
                                         return std::make_shared<WritingRendezvousPointFiles>();
                                     }),
                                 hv::cautionFilesRepositoryProvider.overrideWith(
                                     [](hv::Ref) -> std::shared_ptr<hv::CautionFilesRepository> {
                                         return std::make_shared<WritingCautionFiles>();
                                     })});
        // The old time differs from the reply's t1, so the value found afterwards tells whether
        // the pull went through to its end.
        _rig->storeTime(u"t0"_s);
        _rig->server().setDefault(ReplyScript::json(200, replyOf(kind)));
        if (!failing.isEmpty()) {
            // A trigger on the collection's table makes SQLite abort each insert into it, so a
            // real storage error arises in just one pass while the other tables still take rows.
            // It must be in place before the pull starts.
            hv::test::rawExecute(_rig->db()->path(), u"CREATE TRIGGER \"refuse\" BEFORE INSERT ON \"%1\" "
                                                     u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(failing)
                                                         .toUtf8());
        }

        if (isCaution) {
            awaitTask(_rig->container().notifier(hv::cautionDiffNotifierProvider).fetchCautionsDiff());
            // A failed pass shows in the notifier's state; the awaited pull itself is expected to
            // return without throwing.
            QCOMPARE(_rig->container().read(hv::cautionDiffNotifierProvider).hasError(), !failing.isEmpty());
        } else {
            awaitTask(_rig->container().notifier(hv::rendezvousPointDiffNotifierProvider).fetchRendezvousPointsDiff());
            QCOMPARE(_rig->container().read(hv::rendezvousPointDiffNotifierProvider).hasError(), !failing.isEmpty());
        }
        // Comparing with a filled optional also fails if the stored time has been removed.
        QCOMPARE(_rig->storedTime(), std::optional<QString>(time));
        // The listing covers the whole attachment folder, so a file or folder too many fails the
        // row as well as a missing one.
        QCOMPARE(hv::test::folderListing(_rig->fixture().directories()->documents() + u"/KIVO Nure"_s), onDisk);
        QCOMPARE(attachmentRows(isCaution), rows);
    }

private:
    // The fileIds of the stored attachment rows of the kind, sorted.
    QStringList attachmentRows(bool caution)
    {
        QStringList ids;
        // Generic because each schema yields its own record type; all that is needed of them is a
        // fileId.
        const auto add = [&ids](const auto &records) {
            for (const auto &record : records) {
                // A row without a fileId is added as an empty string, so it spoils the comparison
                // and does not go unnoticed.
                ids.append(record->fileId.value_or(QString()));
            }
        };
        if (caution) {
            add(awaitTask(_rig->db()->read(
                [](hv::ReadTxn &txn) { return txn.collection(hv::cautionFileSchema()).query().findAll(); })));
            add(awaitTask(_rig->db()->read(
                [](hv::ReadTxn &txn) { return txn.collection(hv::cautionImageSchema()).query().findAll(); })));
        } else {
            add(awaitTask(_rig->db()->read(
                [](hv::ReadTxn &txn) { return txn.collection(hv::rendezvousPointFileSchema()).query().findAll(); })));
            add(awaitTask(_rig->db()->read(
                [](hv::ReadTxn &txn) { return txn.collection(hv::rendezvousPointImageSchema()).query().findAll(); })));
        }
        // Files and photos come from two queries in no promised order. Sorting puts f1 before p1,
        // as the expected lists have them.
        ids.sort();
        return ids;
    }

    // Empty between rows; the test body fills it once the kind is known.
    std::optional<hv::test::ChangeListPullRig> _rig;
};

QTEST_MAIN(TestPulledChanges)
#include "tst_pulled_changes.moc"
