// A cs user edits a demo caution through the program in this process against the development server: the
// detail's "編集" opens the form, a PDF and a photo are picked and uploaded, the save pulls the change list,
// which stores and downloads the files; the reopened detail shows them from disk; "削除" deletes the caution,
// and the pull removes its row and folder.
#include <memory>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include "common/constant/storage_names.h"
#include "model/entity/caution.h"
#include "model/local_db/local_read_providers.h"
#include "state/app_directory_provider.h"
#include "support/await_provider.h"
#include "support/program_rig.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/caution/delete_caution_page.h"
#include "ui/caution/detail_caution_page.h"
#include "ui/common/attachment/pdf_viewer_popup.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/map/map_page.h"
#include "ui/map/marker/map_main_markers_notifier.h"
#include "ui/map/marker/map_marker_detail.h"

using namespace Qt::StringLiterals;
using hv::Caution;
using hv::test::DemoRole;
using hv::test::ProgramRig;

namespace {

// For waits on the server, the database or a new page; a bare QTRY_VERIFY keeps Qt Test's own five
// seconds.
constexpr int kLimitMs = ProgramRig::kLimitMs;

} // namespace

class TestCautionFlow final : public QObject
{
    Q_OBJECT

private:
    // Optional so that init() can build the program anew and cleanup() can end it, independent of
    // the life of the test object.
    std::optional<ProgramRig> _rig;
    QTemporaryDir _files;

    QString threePagePdf()
    {
        const QString path = _files.filePath(u"three.pdf"_s);
        QPdfWriter writer(path);
        // Destroyed before the writer, as it is declared after it. Both are gone when the caller
        // gets the path, so the PDF is complete by then.
        QPainter painter(&writer);
        for (int page = 1; page <= 3; ++page) {
            // The writer starts with a page already open, so only pages 2 and 3 ask for a new one;
            // asking each time would give four pages.
            if (page > 1) {
                writer.newPage();
            }
            painter.setFont(QFont(painter.font().family(), 48));
            // At QPdfWriter's default 1200 dots per inch, 48 points are 800 units, so a baseline
            // at y = 800 leaves room for the text's full height.
            painter.drawText(400, 800, u"Page %1"_s.arg(page));
        }
        return path;
    }
    QString photo()
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0x90, 0x60));
        const QString path = _files.filePath(u"site.jpg"_s);
        image.save(path, "JPEG");
        return path;
    }
    // Asks the provider anew on each call, so a test can poll it until a row changes or goes. Null
    // means that no stored caution has this id.
    std::shared_ptr<Caution> stored(qint64 id)
    {
        for (const std::shared_ptr<Caution> &caution :
             hv::test::awaitProvider(_rig->container(), hv::cautionsProvider)) {
            if (caution->cautionId == id) {
                return caution;
            }
        }
        return nullptr;
    }
    // As a tap on the caution's marker opens it: the tap clears the last detail's checks first, so the wait
    // below sees this detail's.
    hv::DetailCautionPage *openDetail(const Caution &caution)
    {
        _rig->container().read(hv::mapMainMarkersNotifierProvider)->tapCaution();
        hv::showCautionDetail(_rig->shown(u"mapPage"_s), _rig->container(), caution);
        hv::DetailCautionPage *detail = nullptr;
        // On failure the QTRY macros leave with a bare return, which does not compile in a
        // function that returns a pointer; the lambda returns nothing, so they can stand there.
        [&] {
            // The assignment is part of the condition, so each try looks the page up again until
            // there is one.
            QTRY_VERIFY_WITH_TIMEOUT((detail = _rig->shown<hv::DetailCautionPage>()), kLimitMs);
            QTRY_VERIFY_WITH_TIMEOUT(_rig->container().read(hv::isCautionCheckedImagesExistsProvider), kLimitMs);
        }();
        return detail;
    }
    void screenshot(const QString &name)
    {
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        const QString path = QStringLiteral(HV_SCREENSHOTS) + u'/' + name + u".png"_s;
        QVERIFY(_rig->window().grab().save(path));
    }
    // The names of the caution's attachments whose stored record carries the path of a file on disk.
    QStringList filedOnDisk(qint64 id)
    {
        QStringList names;
        // Generic because files and images come as lists of different record types that share
        // these fields.
        const auto take = [&names, id](const auto &records) {
            for (const auto &record : records) {
                // A stored path alone is not enough: the record counts only if the file is really
                // there, so a finished download is told from a mere entry.
                if (record->cautionId == id && record->path && QFileInfo::exists(*record->path)) {
                    names << record->fileName.value_or(QString());
                }
            }
        };
        take(hv::test::awaitProvider(_rig->container(), hv::cautionFileProvider));
        take(hv::test::awaitProvider(_rig->container(), hv::cautionImageProvider));
        return names;
    }
    QString cautionFolder(qint64 id)
    {
        // For caution 12 this gives the documents folder, then the attachment folder, then
        // Caution/12.
        return QDir(_rig->container().read(hv::directoriesProvider)->documents())
            .filePath(hv::kAttachmentFolderName.toString() + u"/Caution/"_s + QString::number(id));
    }

private slots:
    void init()
    {
        QVERIFY(_files.isValid());
        _rig.emplace();
        QVERIFY(_rig->started());
    }
    // Qt Test calls this after a failed test too, so the program is ended either way.
    void cleanup() { _rig.reset(); }

    void editsAndDeletesACaution()
    {
        _rig->signIn(DemoRole::cs);
        const QList<std::shared_ptr<Caution>> cautions =
            hv::test::awaitProvider(_rig->container(), hv::cautionsProvider);
        QVERIFY(!cautions.isEmpty());
        // Only the id is kept for later: the save and the pull change the stored row, which
        // stored(id) then reads afresh.
        const qint64 id = *cautions.first()->cautionId;

        hv::DetailCautionPage *detail = openDetail(*cautions.first());
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown(u"cautionMenuButton"_s), kLimitMs);
        screenshot(u"caution_detail"_s);
        // Marks the place in the server's log where the edit begins; the order check at the end
        // looks only at what follows.
        const qsizetype start = _rig->server().requests().size();
        // Set before the form opens, in the order the pickers are used below: the PDF link first,
        // then the photo link.
        _rig->filePicker().answers = {threePagePdf(), photo()};
        detail->findChild<QAction *>(u"edit"_s)->trigger();

        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::AddModifyCautionPage>(), kLimitMs);
        auto *form = _rig->shown<hv::AddModifyCautionPage>();
        // The form is ready to work on once it has filled its fields from the caution; a filled
        // latitude is the sign of that.
        QTRY_VERIFY(!form->findChild<QLineEdit *>(u"latitudeDegInput"_s)->text().isEmpty());
        ProgramRig::attach(form, u"pdfSelectLink"_s, u"fileChips"_s);
        ProgramRig::attach(form, u"photoSelectLink"_s, u"photoChips"_s);
        QTRY_VERIFY(form->findChild<QAbstractButton *>(u"submitButton"_s)->isEnabled());
        screenshot(u"caution_form"_s);
        ProgramRig::click(form->findChild<QAbstractButton *>(u"submitButton"_s));

        // The pull downloads the two files into the caution's folder and stores their records with the paths.
        QTRY_VERIFY_WITH_TIMEOUT(filedOnDisk(id).contains(u"three.pdf"_s) && filedOnDisk(id).contains(u"site.jpg"_s),
                                 kLimitMs);
        QVERIFY(QDir(cautionFolder(id)).entryList(QDir::Files).contains(u"three.pdf"_s));
        const std::shared_ptr<Caution> changed = stored(id);
        QVERIFY(changed);
        // The new file is looked for at the end, so it does not matter how many reference files
        // the caution had before.
        QCOMPARE(changed->cautionReferenceFiles->list().last()->fileName, std::optional<QString>(u"three.pdf"_s));

        // Reopened, the detail finds the files on disk and fetches nothing.
        const qsizetype beforeReopen = _rig->server().requests().size();
        detail = openDetail(*changed);
        for (const hv::AttachmentEntry &entry : detail->referenceFiles() + detail->vicinityPhotoFiles()) {
            QVERIFY(entry.path);
        }
        ProgramRig::click(detail->findChildren<QAbstractButton *>(u"fileName"_s).last());
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::CautionPdfViewerPopup>(), kLimitMs);
        auto *viewer = _rig->shown<hv::CautionPdfViewerPopup>();
        // The page buttons are of use only once the document is loaded, which the controller's
        // presence shows.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->state().pdfController, kLimitMs);
        ProgramRig::click(viewer->findChild<QAbstractButton *>(u"nextPage"_s));
        // Pages count from zero: one step from page 0 leads to 1, the PDF's second page, as the
        // screenshot's name says.
        QCOMPARE(viewer->currentPage(), 1);
        // The view renders its page on a worker.
        QTest::qWait(1000);
        screenshot(u"caution_pdf_page2"_s);
        ProgramRig::click(viewer->findChild<QAbstractButton *>(u"closeButton"_s));
        QTRY_VERIFY(!_rig->shown<hv::CautionPdfViewerPopup>());
        // Covers the detail and the viewer together: opening the PDF must not have asked the
        // server for a file either.
        QCOMPARE(_rig->requests(beforeReopen, [](const auto &r) { return r.path.contains("/files/"); }), QStringList());

        detail->findChild<QAction *>(u"delete"_s)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::DeleteCautionPage>(), kLimitMs);
        ProgramRig::clickIn(_rig->shown<hv::DeleteCautionPage>(), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!stored(id), kLimitMs);
        // Waited for separately from the row, as the folder may still be there when the row has
        // gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(cautionFolder(id)).exists(), kLimitMs);

        // Token, tile and version requests are left out because they are not steps of this flow
        // and could fall between any two of them.
        const QStringList sequence = _rig->requests(start, [](const auto &r) {
            return !r.path.contains("/token") && !r.path.contains("/tiles/") && !r.path.contains("/version");
        });
        // Finds the first entry by its beginning, since QStringList::indexOf would want the whole
        // text; -1 stands for a request that never came.
        const auto indexOf = [&sequence](const QString &prefix) {
            for (qsizetype i = 0; i < sequence.size(); ++i) {
                if (sequence.at(i).startsWith(prefix)) {
                    return i;
                }
            }
            return qsizetype(-1);
        };
        const qsizetype upload = indexOf(u"POST /heli/api/v1/rendezvous-points/file/upload 200"_s);
        const qsizetype save = indexOf(u"PATCH /heli/api/v1/cautions 200"_s);
        const qsizetype pull = indexOf(u"GET /heli/api/v1/cautions/diff 200"_s);
        const qsizetype download = indexOf(u"GET /heli/api/v1/files/up-"_s);
        const qsizetype remove = indexOf(u"DELETE /heli/api/v1/cautions/%1 200"_s.arg(id));
        // One chain checks presence and order. If the save were missing, with upload at 0 and save
        // at -1, then 0 < -1 fails; only the first link needs its own test against 0.
        QVERIFY2(upload >= 0 && upload < save && save < pull && pull < download && download < remove,
                 qPrintable(sequence.join(u'\n')));
        // The chain sees only the first upload, so the count makes sure that the PDF and the photo
        // were each sent once.
        QCOMPARE(sequence.filter(u"/file/upload"_s).size(), 2);
    }
};

QTEST_MAIN(TestCautionFlow)
#include "tst_caution_flow.moc"
