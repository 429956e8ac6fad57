// The whole road of the rendezvous-point management in the program in this process, against the development
// server in this process, as a data administrator: register a point with a PDF and a photo, edit it (the photo
// out, a second PDF in), export both layouts, bulk-register a zip made from the input export, delete the first
// point and bulk-delete two of the registered ones. The server's log holds each step's requests in order, and
// the local database and the attachment folders end with exactly the surviving points and their files.
#include <algorithm>
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include "bulk_zip_reader.h"
#include "common/constant/storage_names.h"
#include "model/entity/city.h"
#include "model/entity/prefecture.h"
#include "model/entity/rendezvous_point.h"
#include "model/local_db/local_read_providers.h"
#include "state/app_directory_provider.h"
#include "support/await_provider.h"
#include "support/bulk_zip_files.h"
#include "support/program_rig.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/removable_chip.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/export_rendezvous_point_page.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;
using hv::RendezvousPoint;
using hv::test::ProgramRig;

namespace {

// The same limit as the rig's own, so the waits here and in the rig give up together. It caps each
// wait on its own, not the whole test.
constexpr int kLimitMs = ProgramRig::kLimitMs;
// The input layout's columns of the first reference PDF and of the degrees.
constexpr qsizetype kFirstPdfColumn = 27;
// Both indexes count from zero: 13 is the fourteenth field and 27 the twenty-eighth, of the 37
// that theWholeRoad checks in the header row before it uses either.
constexpr qsizetype kLatitudeDegreeColumn = 13;

using Points = QList<std::shared_ptr<RendezvousPoint>>;

// Gathers the PDFs and photos of all the points into one sorted list, the counterpart of
// filesOnDisk(). A name held twice stays in twice, so the comparison of the two lists checks the
// number of files as well as their names.
QStringList fileNamesOf(const Points &points)
{
    QStringList names;
    for (const std::shared_ptr<RendezvousPoint> &point : points) {
        // Pointers to the two members let one loop body serve both lists without copying them;
        // this needs both members to have the same type. A point without a list is skipped.
        for (const auto *list : {&point->referenceFiles, &point->vicinityPhotoFiles}) {
            if (*list) {
                for (const auto &file : (*list)->list()) {
                    // A file without a name goes in as an empty string instead of being dropped.
                    // No file on disk has an empty name, so the final comparison would fail on it.
                    names << file->fileName.value_or(QString());
                }
            }
        }
    }
    names.sort();
    return names;
}

} // namespace

// One long scenario told from both ends: the helpers drive the pages, and read back the local
// store, the folders and the server's log. They all reach the program through _program, so they
// may be called only between init() and cleanup().
class TestRpEndToEnd final : public QObject
{
    Q_OBJECT

private:
    // Optional so that init() can start the program and cleanup() can end it around the test
    // function, while this object lives on. Dereferencing it while empty is undefined behaviour.
    std::optional<ProgramRig> _program;
    // Holds the picked PDFs, the photo and the zip. It belongs to the test object, so the files
    // stay readable for as long as the program runs and are removed with the object.
    QTemporaryDir _files;

    // Looked up again at each call, so no pointer to a list is kept across page changes. It can be
    // null while the page is not there yet, which is why the first wait tests it before asking for
    // rows.
    hv::ManagementListView *list() const { return _program->shown<hv::ManagementListView>(); }
    // Asks the provider anew at each call, so a QTRY condition built on it looks at the store
    // again on each attempt.
    Points stored() { return hv::test::awaitProvider(_program->container(), hv::rendezvousPointProvider); }
    // Returns the first point with this number, or nullptr. A point that has no number does not
    // match.
    std::shared_ptr<RendezvousPoint> storedWithGps(const QString &gps)
    {
        for (const std::shared_ptr<RendezvousPoint> &point : stored()) {
            if (point->gpsNumber == gps) {
                return point;
            }
        }
        return nullptr;
    }
    // Tells a missing point (-1) from a point without files (0). A wait for 0 photos after the
    // edit therefore cannot pass just because the point is absent.
    qsizetype filesOf(const QString &gps, bool photos)
    {
        const std::shared_ptr<RendezvousPoint> point = storedWithGps(gps);
        if (!point) {
            return -1;
        }
        const auto &files = photos ? point->vicinityPhotoFiles : point->referenceFiles;
        return files ? files->size() : 0;
    }
    // The painter is declared after the writer, so it is destroyed first and ends the painting;
    // the file is complete by the time the caller has the path. Drawing the name gives each PDF
    // its own content.
    QString pdf(const QString &name)
    {
        const QString path = _files.filePath(name);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(400, 800, name);
        return path;
    }
    QString jpeg(const QString &name)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0x90, 0x60));
        const QString path = _files.filePath(name);
        image.save(path, "JPEG");
        return path;
    }
    QString downloads() { return _program->container().read(hv::directoriesProvider)->downloads(); }
    // QDir::Time puts the latest file first, so the result depends on when it is called: the test
    // reads the first export before it starts the second.
    QByteArray newestExport()
    {
        const QStringList names = QDir(downloads()).entryList({u"RP_export_*.csv"_s}, QDir::Files, QDir::Time);
        // With no export there is no name, the open fails and the result is empty, so the caller's
        // check of the first bytes fails instead of a crash on first().
        QFile file(names.isEmpty() ? QString() : QDir(downloads()).filePath(names.first()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file names under the rendezvous points' attachment folder.
    QStringList filesOnDisk()
    {
        // The names are collected from all levels below this folder without their paths, and
        // sorted, so that they line up with fileNamesOf().
        const QString root = QDir(_program->container().read(hv::directoriesProvider)->documents())
                                 .filePath(hv::kAttachmentFolderName.toString() + u"/RP"_s);
        QStringList names;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            names << it.nextFileInfo().fileName();
        }
        names.sort();
        return names;
    }
    // "METHOD path status" of the rendezvous-point requests since `from`, the path after the resource.
    QStringList requests(qsizetype from) const
    {
        // Filtering by path keeps the program's other traffic, such as signing in, out of the
        // sequence that is checked.
        QStringList lines = _program->requests(
            from, [](const hv::dev::LoggedRequest &request) { return request.path.contains("/rendezvous-points"); });
        // What is left of a request to the resource itself has two spaces: "POST
        // /heli/api/v1/rendezvous-points 200" becomes "POST  200", the form the expected steps
        // use.
        for (QString &line : lines) {
            line.remove(u"/heli/api/v1/rendezvous-points"_s);
        }
        return lines;
    }
    // Fills the form through its notifier and controllers, not by typing into widgets. The
    // position entered is 35°40'12" by 139°19'30".
    void fillTheForm()
    {
        using Part = hv::CoordinatePartsController::Part;
        auto &form = _program->container().notifier(hv::editingRendezvousPointProvider);
        // The locations arrive after the page opens, and taking element 0 of an empty list is not
        // allowed, so this wait has to come first.
        QTRY_VERIFY_WITH_TIMEOUT(!form.state().locations.isEmpty(), kLimitMs);
        form.onLocationChanged(form.state().locations[0]);
        form.rendezvousPointNameEditController()->setText(u"通し広場"_s);
        form.gpsNumberEditController()->setText(u"E2E001"_s);
        form.mapPageEditController()->setText(u"P-1"_s);
        form.onPrefectureChanged(hv::Prefecture{u"13"_s, u"東京都"_s});
        form.onCityChanged(hv::City{.cityCode = u"13201"_s, .prefectureCode = u"13"_s, .cityName = u"八王子市"_s});
        form.coordinates().box(Part::latitudeDeg)->setText(u"35"_s);
        form.coordinates().box(Part::latitudeMin)->setText(u"40"_s);
        form.coordinates().box(Part::latitudeSec)->setText(u"12"_s);
        form.coordinates().box(Part::longitudeDeg)->setText(u"139"_s);
        form.coordinates().box(Part::longitudeMin)->setText(u"19"_s);
        form.coordinates().box(Part::longitudeSec)->setText(u"30"_s);
    }
    // The page leaving the screen is the sign that the submission went through. The pointer passed
    // in must not be used afterwards; the test looks the page up again for the edit.
    void submit(QWidget *form)
    {
        auto *button = form->findChild<QAbstractButton *>(u"submitButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kLimitMs);
        ProgramRig::click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"addModifyRendezvousPointPage"_s), kLimitMs);
    }
    // "CSV出力" in the export dialog, and "閉じる" once the file is written.
    void exportOnce(QWidget *dialog)
    {
        ProgramRig::clickIn(dialog, u"exportCsvButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"exportDoneImage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown<hv::ExportRendezvousPointAlertContent>(), u"closeButton"_s);
        // Waiting until the message is gone matters for the second export: a leftover "done" image
        // would satisfy its wait before its file is written.
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown<hv::ExportRendezvousPointAlertContent>(), kLimitMs);
    }

private slots:
    // Qt Test runs this before each test function and skips the function when a check here fails,
    // so the scenario never begins on a program that did not start.
    void init()
    {
        QVERIFY(_files.isValid());
        _program.emplace();
        QVERIFY(_program->started());
    }
    // Runs after a failed test function too, so the program is taken down in either case.
    void cleanup() { _program.reset(); }

    // Each stage waits for its result in the local store or on the screen before the next begins,
    // since the next one builds on it and the log is later checked in order. The ids noted on the
    // way serve the checks at the end.
    void theWholeRoad()
    {
        _program->signIn(hv::test::DemoRole::dataAdministrator);
        _program->openFromExtendedMenu(u"RP管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->rowCount() == 5, kLimitMs);
        // Marks the place in the log where the scenario starts; requests made while signing in and
        // opening the page are left out.
        const qsizetype start = _program->server().requests().size();

        // Register, with a PDF and a photo uploaded as they are picked.
        _program->filePicker().answers = {pdf(u"参考1.pdf"_s), jpeg(u"写真.jpg"_s)};
        ProgramRig::click(list()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"addModifyRendezvousPointPage"_s), kLimitMs);
        QWidget *form = _program->shown(u"addModifyRendezvousPointPage"_s);
        fillTheForm();
        // The PDF link comes first because the PDF is the first of the picker's two answers.
        // Waiting for its chip keeps the two uploads one after the other.
        ProgramRig::clickIn(form, u"pdfSelectLink"_s);
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QWidget *>(u"fileChips"_s)->findChild<hv::RemovableChip *>(),
                                 kLimitMs);
        ProgramRig::clickIn(form, u"photoSelectLink"_s);
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QWidget *>(u"photoChips"_s)->findChild<hv::RemovableChip *>(),
                                 kLimitMs);
        submit(form);
        QTRY_VERIFY_WITH_TIMEOUT(filesOf(u"E2E001"_s, false) == 1 && filesOf(u"E2E001"_s, true) == 1, kLimitMs);
        // The dereference relies on the wait above, which passes only once the point is stored.
        // The id is needed after the point is gone, for the expected DELETE path.
        const qint64 registered = *storedWithGps(u"E2E001"_s)->rendezvousPointId;

        // Edit: the photo out, a second PDF in.
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(u"gpsNumber"_s, u"E2E001"_s), kLimitMs);
        _program->filePicker().answers = {pdf(u"参考2.pdf"_s)};
        _program->clickRowButton(u"gpsNumber"_s, u"E2E001"_s, u"編集"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"addModifyRendezvousPointPage"_s), kLimitMs);
        form = _program->shown(u"addModifyRendezvousPointPage"_s);
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QWidget *>(u"photoChips"_s)->findChild<hv::RemovableChip *>(),
                                 kLimitMs);
        ProgramRig::click(form->findChild<QWidget *>(u"photoChips"_s)->findChild<hv::RemovableChip *>());
        QTRY_VERIFY(!form->findChild<QWidget *>(u"photoChips"_s)->findChild<hv::RemovableChip *>());
        ProgramRig::clickIn(form, u"pdfSelectLink"_s);
        // Two chips are the PDF stored at registration and the one just picked; submitting earlier
        // could leave the second out.
        QTRY_COMPARE_WITH_TIMEOUT(
            form->findChild<QWidget *>(u"fileChips"_s)->findChildren<hv::RemovableChip *>().size(), 2, kLimitMs);
        submit(form);
        QTRY_VERIFY_WITH_TIMEOUT(filesOf(u"E2E001"_s, false) == 2 && filesOf(u"E2E001"_s, true) == 0, kLimitMs);

        // Export in the export layout, then in the input layout; the file is written after the last page.
        QTRY_VERIFY_WITH_TIMEOUT(list()->shown() == hv::ManagementListView::Shown::rows, kLimitMs);
        const qsizetype beforeExports = _program->server().requests().size();
        ProgramRig::click(_program->shown(u"bulkExportButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<hv::ExportRendezvousPointPage>(), kLimitMs);
        QWidget *exportDialog = _program->shown<hv::ExportRendezvousPointPage>();
        exportOnce(exportDialog);
        const QByteArray exported = newestExport();
        // The export starts with the UTF-8 byte order mark, EF BB BF, followed directly by the
        // first quoted heading.
        QVERIFY(exported.startsWith("\xEF\xBB\xBF\"拠点名\""));
        QVERIFY(exported.contains("\"E2E001\""));
        exportDialog->findChild<QCheckBox *>(u"isOutputCsvForInputCheckbox"_s)->click();
        exportOnce(exportDialog);
        ProgramRig::clickIn(exportDialog, u"cancelButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown<hv::ExportRendezvousPointPage>(), kLimitMs);
        // The list is compared whole, so each export makes exactly one search and no other
        // rendezvous-point request falls in between.
        QCOMPARE(requests(beforeExports), (QStringList{u"POST /search 200"_s, u"POST /search 200"_s}));

        // Bulk registration of the input export with new GPS numbers, the first row naming a PDF of the zip;
        // rows without a position cannot be registered again.
        QList<QStringList> records = hv::dev::readCsvRecords(newestExport());
        // The header and six points: the five demo points and E2E001.
        QCOMPARE(records.size(), 7);
        QCOMPARE(records.first().size(), 37);
        // Starting at begin() + 1 keeps the header, whose degree column holds a heading and not a
        // position. remove_if moves the kept rows forward and erase cuts off the rest.
        records.erase(std::remove_if(records.begin() + 1, records.end(),
                                     [](const QStringList &row) { return row.at(kLatitudeDegreeColumn).isEmpty(); }),
                      records.end());
        // The header and at least three rows, so that one bulk point is still left after two are
        // deleted.
        QVERIFY(records.size() >= 4);
        for (qsizetype i = 1; i < records.size(); ++i) {
            // Column 1 is the GPS number. Padding to three digits turns row 1 into BK001 and row 2
            // into BK002, numbers that no exported point shares.
            records[i][1] = u"BK%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        }
        // Has to equal the entry name given to writeZip below, as this is how the row refers to
        // its PDF.
        records[1][kFirstPdfColumn] = u"named.pdf"_s;
        QFile named(pdf(u"named.pdf"_s));
        QVERIFY(named.open(QIODevice::ReadOnly));
        const QString zip = hv::test::writeZip(_files.filePath(u"bulk.zip"_s), {{u"RP.csv"_s, hv::test::csvOf(records)},
                                                                                {u"named.pdf"_s, named.readAll()}});
        QVERIFY(!zip.isEmpty());
        _program->filePicker().answers = {zip};
        ProgramRig::click(_program->shown(u"bulkInputButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"uploadRendezvousPointsDialog"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"uploadRendezvousPointsDialog"_s), u"selectZipFileButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"uploadZipFileButtonKey"_s), kLimitMs);
        ProgramRig::click(_program->shown(u"uploadZipFileButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"closeButton"_s) && !_program->shown(u"warningImage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"uploadRendezvousPointsDialog"_s), u"closeButton"_s);
        const qsizetype bulkRows = records.size() - 1;
        // Waits for the last row's number, BK003 for three rows, and the next line for the
        // attachment, which may arrive after the record.
        QTRY_VERIFY_WITH_TIMEOUT(storedWithGps(u"BK%1"_s.arg(bulkRows, 3, 10, QLatin1Char('0'))), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(filesOf(u"BK001"_s, false), 1, kLimitMs);
        const qint64 firstBulk = *storedWithGps(u"BK001"_s)->rendezvousPointId;
        const qint64 secondBulk = *storedWithGps(u"BK002"_s)->rendezvousPointId;
        // Six are the demo points and E2E001, which is not deleted yet.
        QTRY_COMPARE_WITH_TIMEOUT(list()->rowCount(), 6 + int(bulkRows), kLimitMs);

        // The registered point, then two of the bulk ones.
        _program->clickRowButton(u"gpsNumber"_s, u"E2E001"_s, u"削除"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"deleteRendezvousPointPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"deleteRendezvousPointPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!storedWithGps(u"E2E001"_s), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->listShows(u"gpsNumber"_s, u"E2E001"_s), kLimitMs);
        auto &page = _program->container().notifier(hv::rendezvousPointPageStateProvider);
        // Selects the rows by id through the page's state, so it does not matter where they stand
        // in the list.
        page.toggleRow(firstBulk);
        page.toggleRow(secondBulk);
        ProgramRig::click(_program->shown(u"multiDeleteButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"multiDeleteRendezvousPointPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"multiDeleteRendezvousPointPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!storedWithGps(u"BK001"_s) && !storedWithGps(u"BK002"_s), kLimitMs);

        // Every step's requests, in order, each answered 200.
        const QStringList sequence = requests(start);
        // Each entry is matched as a prefix. PATCH stands without path or status; its status is
        // covered by the check that all lines hold 200.
        const QStringList steps{u"POST /file/upload 200"_s,
                                u"POST /file/upload 200"_s,
                                u"POST  200"_s,
                                u"GET /diff 200"_s,
                                u"POST /file/upload 200"_s,
                                u"PATCH"_s,
                                u"GET /diff 200"_s,
                                u"POST /search 200"_s,
                                u"POST /search 200"_s,
                                u"POST /file/bulk-upload 200"_s,
                                u"POST /bulk-upload 200"_s,
                                u"POST /search 200"_s,
                                u"DELETE /%1 200"_s.arg(registered),
                                u"POST /bulk-delete 200"_s};
        // Looks for the steps as an ordered subsequence: other requests may stand in between, but
        // each step must come after the one before. Moving past a match makes the two uploads at
        // the start need two separate log lines.
        qsizetype at = 0;
        for (const QString &step : steps) {
            while (at < sequence.size() && !sequence.at(at).startsWith(step)) {
                ++at;
            }
            QVERIFY2(at < sequence.size(), qPrintable(step + u" missing in\n"_s + sequence.join(u'\n')));
            ++at;
        }
        QVERIFY2(sequence.filter(u" 200"_s).size() == sequence.size(), qPrintable(sequence.join(u'\n')));
        // The search above would let a second PATCH pass as an extra line, so the single edit is
        // counted here.
        QCOMPARE(sequence.filter(u"PATCH"_s).size(), 1);

        // The local copy: the five demo points and the bulk ones that are left, with exactly their files.
        QList<qint64> ids;
        for (const std::shared_ptr<RendezvousPoint> &point : stored()) {
            ids << *point->rendezvousPointId;
            QVERIFY(!point->gpsNumber->startsWith(u"E2E"_s));
        }
        // With three bulk rows this is 5 + 3 - 2 = 6 points.
        QCOMPARE(ids.size(), 5 + int(bulkRows) - 2);
        QVERIFY(!ids.contains(registered) && !ids.contains(firstBulk) && !ids.contains(secondBulk));
        // Both sides are read again on each attempt, so files that are fetched or removed after
        // the records change still have time to settle.
        QTRY_COMPARE_WITH_TIMEOUT(filesOnDisk(), fileNamesOf(stored()), kLimitMs);
        // The comparison would also hold if a surviving point still named this file; this check
        // makes sure it went away with E2E001.
        QVERIFY(!filesOnDisk().contains(u"参考2.pdf"_s));
    }
};

QTEST_MAIN(TestRpEndToEnd)
#include "tst_rp_end_to_end.moc"
