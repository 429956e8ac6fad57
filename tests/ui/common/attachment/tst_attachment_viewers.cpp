// The photo and PDF viewers: paging at the ends, the placeholder without a source, and the PDF viewer's own
// copy (private, complete, a PDF, gone after closing) that "ブラウザで開く" hands over.
#include <memory>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/scripted_server_rig.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/attachment/image_viewer_popup.h"
#include "ui/common/attachment/pdf_viewer_popup.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;
using hv::AttachmentEntry;
using hv::test::ReplyScript;

namespace {

constexpr int kLimitMs = 10000;

QByteArray pdfBytes(int pages)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                writer.newPage();
            }
            painter.drawText(100, 100, u"page %1"_s.arg(page + 1));
        }
    }
    return bytes;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestAttachmentViewers final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ScriptedServerRig> _rig;
    QTemporaryDir _files;

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("could not write the fixture");
        }
        return file.fileName();
    }
    QString jpeg(const QString &name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = _files.filePath(name);
        image.save(path, "JPEG");
        return path;
    }
    QPushButton *link(QWidget *viewer, const QString &name) { return viewer->findChild<QPushButton *>(name); }
    void click(QWidget *viewer, const QString &name) { _rig->window().click(link(viewer, name)); }
    QString temporary() { return _rig->fixture().directories()->temporary(); }

    hv::CautionPdfViewerPopup *openPdf(std::optional<QString> path, std::optional<QString> url)
    {
        auto *viewer = new hv::CautionPdfViewerPopup(_rig->container(), u"doc.pdf"_s, std::move(path), std::move(url));
        _rig->navigator().open(viewer, hv::RouteOptions::dialog().withDismissable(false));
        return viewer;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init()
    {
        QVERIFY(_files.isValid());
        _rig.emplace();
    }
    void cleanup() { _rig.reset(); }

    // The links stop at both ends; the viewer starts at its position after the first show.
    void photosPageWithinTheList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("afterNext");
        QTest::addColumn<int>("afterPrevious");
        QTest::newRow("2 of 3") << 3 << 2 << 2 << 1;
        QTest::newRow("0 of 3") << 3 << 0 << 1 << 0;
        QTest::newRow("one photo") << 1 << 0 << 0 << 0;
    }
    void photosPageWithinTheList()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, afterNext);
        QFETCH(int, afterPrevious);
        QList<AttachmentEntry> entries;
        for (int i = 0; i < count; ++i) {
            entries.append(
                {.fileId = QString::number(i), .fileName = u"p%1.jpg"_s.arg(i), .path = jpeg(u"p%1.jpg"_s.arg(i))});
        }
        auto *viewer = new hv::CautionImageViewerPopup(start, entries);
        QCOMPARE(viewer->position(), 0);
        _rig->navigator().open(viewer, hv::RouteOptions::dialog().withDismissable(false));
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QTRY_COMPARE(viewer->position(), start);
        click(viewer, u"nextPage"_s);
        QCOMPARE(viewer->position(), afterNext);
        click(viewer, u"previousPage"_s);
        QCOMPARE(viewer->position(), afterPrevious);
        QCOMPARE(_rig->server.requests().size(), 0);
    }

    // Without path and url: the placeholder, no request, inert links.
    void noSourceShowsThePlaceholder()
    {
        auto *photos = new hv::CautionImageViewerPopup(0, {AttachmentEntry{.fileId = u"1"_s}});
        _rig->navigator().open(photos, hv::RouteOptions::dialog().withDismissable(false));
        QVERIFY(QTest::qWaitForWindowExposed(photos));
        QVERIFY(photos->findChild<hv::AttachmentPlaceholder *>()->isVisible());

        hv::CautionPdfViewerPopup *pdf = openPdf(std::nullopt, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(pdf));
        QVERIFY(pdf->findChild<hv::AttachmentPlaceholder *>()->isVisible());
        click(pdf, u"nextPage"_s);
        click(pdf, u"openInBrowser"_s);
        QCOMPARE(pdf->currentPage(), -1);
        QVERIFY(_rig->opener->opened.isEmpty());
        QCOMPARE(_rig->server.requests().size(), 0);
        QVERIFY(entriesOf(temporary()).isEmpty());
    }

    // Pages turn only within the document.
    void pdfPagesStayWithinTheDocument_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("afterEachNext");
        QTest::newRow("three pages") << 3 << QList<int>{1, 2, 2};
        QTest::newRow("one page") << 1 << QList<int>{0};
    }
    void pdfPagesStayWithinTheDocument()
    {
        QFETCH(int, pages);
        QFETCH(QList<int>, afterEachNext);
        hv::CautionPdfViewerPopup *viewer = openPdf(write(u"doc.pdf"_s, pdfBytes(pages)), std::nullopt);
        QSignalSpy ready(viewer, &hv::PdfViewerPopup::documentReady);
        QVERIFY(ready.wait(kLimitMs));
        QCOMPARE(ready.first().first().toBool(), true);
        QCOMPARE(viewer->state().pdfController->pageCount(), pages);
        QCOMPARE(viewer->currentPage(), 0);
        click(viewer, u"previousPage"_s);
        QCOMPARE(viewer->currentPage(), 0);
        for (const int page : afterEachNext) {
            click(viewer, u"nextPage"_s);
            QCOMPARE(viewer->currentPage(), page);
        }
        click(viewer, u"previousPage"_s);
        QCOMPARE(viewer->currentPage(), std::max(0, afterEachNext.last() - 1));
    }

    // Each viewer writes its own private copy and leaves nothing behind; the copy goes to the system's handler
    // only once complete, as a file URL.
    void theCopyIsPrivateAndGoesWithTheViewer()
    {
        _rig->server.setDefault(ReplyScript::text(200, pdfBytes(1), "application/pdf"));
        for (int round = 0; round < 2; ++round) {
            hv::CautionPdfViewerPopup *viewer = openPdf(std::nullopt, _rig->server.origin() + u"/files/x.pdf"_s);
            click(viewer, u"openInBrowser"_s);
            QCOMPARE(_rig->opener->opened.size(), round);
            QSignalSpy ready(viewer, &hv::PdfViewerPopup::documentReady);
            QVERIFY(ready.wait(kLimitMs));
            const QString copy = viewer->state().temporaryPath;
            QCOMPARE(QFileInfo(copy).fileName(), u"temp_pdf.pdf"_s);
            QVERIFY(copy.startsWith(temporary() + u'/'));
            QCOMPARE(QFile::permissions(copy) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            const QFileDevice::Permissions folder = QFile::permissions(QFileInfo(copy).path());
            QCOMPARE(folder & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            click(viewer, u"openInBrowser"_s);
            QCOMPARE(_rig->opener->opened.size(), round + 1);
            QCOMPARE(_rig->opener->opened.last(), QUrl::fromLocalFile(copy));
            _rig->window().click(viewer->findChild<QWidget *>(u"closeButton"_s));
            QTRY_VERIFY(entriesOf(temporary()).isEmpty());
        }
    }

    // A body that is no PDF behind a ".pdf" address: the view stays empty and the link inert.
    void aPageThatIsNoPdfIsRefused()
    {
        _rig->server.setDefault(ReplyScript::text(200, "<html><body>%PDF-</body></html>", "text/html"));
        hv::CautionPdfViewerPopup *viewer = openPdf(std::nullopt, _rig->server.origin() + u"/files/x.pdf"_s);
        QSignalSpy ready(viewer, &hv::PdfViewerPopup::documentReady);
        QVERIFY(ready.wait(kLimitMs));
        QCOMPARE(ready.first().first().toBool(), false);
        click(viewer, u"openInBrowser"_s);
        QVERIFY(_rig->opener->opened.isEmpty());
        QCOMPARE(viewer->currentPage(), -1);
        QVERIFY(entriesOf(temporary()).isEmpty());
    }
};

QTEST_MAIN(TestAttachmentViewers)
#include "tst_attachment_viewers.moc"
