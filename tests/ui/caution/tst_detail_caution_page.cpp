// The caution detail's body: its rows, its attachments as the check finds them on disk, and the viewers
// they open.
#include <memory>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/scripted_server_rig.h"
#include "ui/caution/detail_caution_page.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/attachment/attachment_photo_grid.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/attachment/image_viewer_popup.h"
#include "ui/common/attachment/pdf_viewer_popup.h"
#include "ui/common/elided_label.h"
#include "ui/common/provider/detail_caution_provider.h"

using namespace Qt::StringLiterals;
using hv::Caution;
using hv::DegMinSec;
using hv::DetailCautionPage;
using hv::FileDetail;

namespace {

// The name is optional because a photo may come without one. The host is under the reserved name
// "invalid", which never resolves, so nothing can be fetched from it.
std::shared_ptr<FileDetail> file(const QString &id, const std::optional<QString> &name)
{
    return std::make_shared<FileDetail>(FileDetail{id, u"https://files.invalid/"_s + id + u".jpg"_s, name});
}

} // namespace

// Each test builds a caution, opens the detail on it and reads the widgets by object name. What
// the page shows of an attachment depends on the rows in the local database and the files in
// _files, so these have to be in place before open().
class TestDetailCautionPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ScriptedServerRig> _rig;
    QTemporaryDir _files;

    // Builds the page directly and opens it without a barrier. It returns only when the check of
    // the attachments has finished.
    DetailCautionPage *open(const Caution &caution)
    {
        auto *page = new DetailCautionPage(_rig->container(), std::make_shared<const Caution>(caution), {}, {});
        _rig->navigator().open(page, hv::RouteOptions::dialog().withBarrier(hv::RouteBarrier::none()));
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(page));
            // The check runs after the page is shown. Without this wait a test could look at the
            // photos and PDFs before their paths are known.
            QTRY_VERIFY(_rig->container().read(hv::isCautionCheckedImagesExistsProvider));
        }();
        return page;
    }
    QString text(QWidget *page, const QString &key) { return page->findChild<QLabel *>(key)->text(); }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init()
    {
        QVERIFY(_files.isValid());
        _rig.emplace();
    }
    void cleanup() { _rig.reset(); }

    // Offline, without stored rows: five photos in rows of two, two and one, each the placeholder, "画像" for
    // one without name; no PDFs, so no PDF row and no divider; no position gives empty texts.
    void photosInRowsOfTwo()
    {
        QList<std::shared_ptr<FileDetail>> photos;
        for (int i = 0; i < 5; ++i) {
            // Only the photo at index 3 has no name, so its caption has to come from the page.
            photos.append(file(u"p%1"_s.arg(i), i == 3 ? std::nullopt : std::optional<QString>(u"p%1.jpg"_s.arg(i))));
        }
        // Remarks and position are left unset, and the reference files are an empty list.
        DetailCautionPage *page = open(Caution{.cautionId = 1,
                                               .cautionName = u"送電線"_s,
                                               .cautionVicinityPhotoFiles = photos,
                                               .cautionReferenceFiles = hv::ConstList<std::shared_ptr<FileDetail>>{}});
        QCOMPARE(text(page, u"remarks"_s), QString());
        QCOMPARE(text(page, u"latitude"_s), QString());
        QCOMPARE(text(page, u"longitude"_s), QString());
        QVERIFY(!page->findChild<QWidget *>(u"referenceFiles"_s));
        QVERIFY(!page->findChild<QWidget *>(u"referenceFilesDivider"_s));
        auto *grid = page->findChild<hv::AttachmentPhotoGrid *>();
        QVERIFY(grid);
        auto *layout = qobject_cast<QGridLayout *>(grid->layout());
        // Five photos in two columns fill (0,0) to (1,1) and then (2,0), so there are three rows
        // and the cell at (2,1) stays empty.
        QCOMPARE(layout->rowCount(), 3);
        QCOMPARE(layout->itemAtPosition(2, 0) != nullptr, true);
        QCOMPARE(layout->itemAtPosition(2, 1), nullptr);
        // No stored row gives any of the photos a path, so each one shows the placeholder.
        QCOMPARE(grid->findChildren<hv::AttachmentPlaceholder *>().size(), 5);
        QStringList captions;
        for (const hv::ElidedLabel *caption : grid->findChildren<hv::ElidedLabel *>(u"photoName"_s)) {
            captions.append(caption->text());
        }
        // The fallback stands fourth, at index 3, which also shows that the captions keep the
        // order of the photos.
        QCOMPARE(captions, (QStringList{u"p0.jpg"_s, u"p1.jpg"_s, u"p2.jpg"_s, u"画像"_s, u"p4.jpg"_s}));
        QCOMPARE(_rig->server.requests().size(), 0);
    }

    // Stored rows whose files are on disk: shown from there with no request; the PDF name opens the PDF
    // viewer, a photo the photo viewer at its index.
    void filesOnDiskOpenTheViewers()
    {
        const QString photoPath = _files.filePath(u"p.jpg"_s);
        QImage(10, 10, QImage::Format_RGB32).save(photoPath, "JPEG");
        const QString pdfPath = _files.filePath(u"d.pdf"_s);
        // Opening and closing creates an empty file. That is enough here: the test looks at its
        // path and at the viewer being opened, not at a page of the document.
        QFile pdf(pdfPath);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        // The row is matched to the caution's photo through the file id "p". Its path is what lets
        // the page show the file from disk.
        auto photoRow = std::make_shared<hv::CautionImage>();
        photoRow->fileId = u"p"_s;
        photoRow->fileName = u"stored.jpg"_s;
        photoRow->path = photoPath;
        auto pdfRow = std::make_shared<hv::CautionFile>();
        pdfRow->fileId = u"d"_s;
        pdfRow->fileName = u"d.pdf"_s;
        pdfRow->path = pdfPath;
        // Taken from the rig's own container, so the rows go into the same database the page
        // reads.
        const std::shared_ptr<hv::LocalDb> db = hv::test::awaitProvider(_rig->container(), hv::isarProvider);
        // Has to be finished before the page opens, because the check looks the rows up once the
        // page is there.
        hv::test::awaitTask(db->write([photoRow, pdfRow](hv::WriteTxn &txn) {
            txn.collection(hv::cautionImageSchema()).putAll({photoRow});
            txn.collection(hv::cautionFileSchema()).putAll({pdfRow});
        }));

        // Photo "x" has no stored row and photo "p" has one. The missing one comes first on
        // purpose, so that the position in the whole list and the position among the files found
        // differ.
        DetailCautionPage *page = open(
            Caution{.cautionId = 1,
                    .cautionName = u"鉄塔"_s,
                    .remarks = u"高さ60m"_s,
                    .latitudeDms = DegMinSec{35, 40, 52.0},
                    .cautionVicinityPhotoFiles =
                        hv::ConstList<std::shared_ptr<FileDetail>>{file(u"x"_s, u"x.jpg"_s), file(u"p"_s, u"p.jpg"_s)},
                    .cautionReferenceFiles = hv::ConstList<std::shared_ptr<FileDetail>>{file(u"d"_s, u"d.pdf"_s)}});
        QCOMPARE(text(page, u"remarks"_s), u"高さ60m"_s);
        QVERIFY(!text(page, u"latitude"_s).isEmpty());
        QVERIFY(page->findChild<QWidget *>(u"referenceFiles"_s));
        QVERIFY(page->findChild<QWidget *>(u"referenceFilesDivider"_s));
        QCOMPARE(page->vicinityPhotoFiles().at(1).path, std::optional<QString>(photoPath));
        // A photo without a stored row stays in the list with no path, and the indexes of the
        // others do not move.
        QCOMPARE(page->vicinityPhotoFiles().at(0).path, std::nullopt);
        QCOMPARE(page->referenceFiles().first().path, std::optional<QString>(pdfPath));

        _rig->window().click(page->findChild<QPushButton *>(u"fileName"_s));
        QTRY_COMPARE(_rig->window().routesShowing<hv::CautionPdfViewerPopup>(), 1);
        _rig->navigator().close(_rig->window().top());
        // The popup has to be gone before the next click, or it would still lie over the photos.
        QTRY_COMPARE(_rig->window().routesShowing<hv::CautionPdfViewerPopup>(), 0);
        const QList<QWidget *> photos = page->findChildren<QWidget *>(u"photo"_s);
        // Only "p" is a photo that can be clicked; "x" shows as something else without a file.
        QCOMPARE(photos.size(), 1);
        _rig->window().click(photos.first());
        QTRY_COMPARE(_rig->window().routesShowing<hv::CautionImageViewerPopup>(), 1);
        // "p" is the only photo found on disk but the second of the caution, so the viewer starts
        // at 1. Counting only the clickable photos would give 0.
        QTRY_COMPARE(qobject_cast<hv::CautionImageViewerPopup *>(_rig->window().top())->position(), 1);
        // Both files came from disk and the photo without one was not asked for either.
        QCOMPARE(_rig->server.requests().size(), 0);
    }
};

QTEST_MAIN(TestDetailCautionPage)
#include "tst_detail_caution_page.moc"
