// The photo and PDF viewers: paging at the ends, the placeholder without a source, the PDF viewer's loading and
// failure and its own copy (private, complete, a PDF, gone after closing, swept at start-up when it stayed) that
// "ブラウザで開く" hands over; the photos fitted off the UI thread; downloads cancelled when nobody shows them.
#include <chrono>
#include <filesystem>
#include <memory>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLockFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "state/token_storage.h"
#include "support/await_task.h"
#include "support/memory_secure_store.h"
#include "support/scripted_server_rig.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/attachment/attachment_loader_notifier.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/attachment/image_viewer_popup.h"
#include "ui/common/attachment/pdf_viewer_popup.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;
using hv::AttachmentEntry;
using hv::test::ReplyScript;

namespace {

// Drives the photo and PDF viewers as a user would: popups open through the rig's navigator, links
// are clicked by object name, and pictures and documents come from local files or a scripted
// server. Results are read from the viewer, the recorded hand-overs to the system and the
// temporary folder on disk. Each test gets a new rig with a token already stored. PDF tests attach
// a spy to documentReady right after opening, before the event loop runs, and wait for it before
// reading a loaded document. kLimitMs bounds the waits on loading and network.
constexpr int kLimitMs = 10000;

// Builds a real PDF in memory with the given number of pages, each with its own line of text.
QByteArray pdfBytes(int pages)
{
    QByteArray bytes;
    {
        // The inner scope ends the painter, then the writer, then the buffer. The writer completes
        // the document only when painting ends, so returning the bytes from inside would give a
        // cut-off PDF.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            // The writer already starts on a first page, so three pages need two calls.
            if (page > 0) {
                writer.newPage();
            }
            painter.drawText(100, 100, u"page %1"_s.arg(page + 1));
        }
    }
    return bytes;
}

// Hidden entries count too, so a leftover with a leading dot cannot slip past the tests. A folder
// that does not exist gives an empty list, just as an empty one does.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Encodes a plain red picture in memory, so a test can pick its pixel size without a fixture file.
QByteArray jpegBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Makes a folder look as old as one a past run left.
void age(const QString &folder)
{
    // Two hours back, on the clock that file times use. Call it after the folder's files are made,
    // since creating an entry sets the folder's time to now again.
    std::filesystem::last_write_time(folder.toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
}

} // namespace

class TestAttachmentViewers final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ScriptedServerRig> _rig;
    // Shared by all tests of the run; a row that writes doc.pdf again replaces the earlier one.
    QTemporaryDir _files;

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(_files.filePath(name));
        // A short write counts as a failure too, so a test cannot run on half a fixture. The file
        // is closed when the function returns, before the caller uses the name.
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
    // Looks the button up by object name below the viewer; the result is null when there is none
    // of that name.
    QPushButton *link(QWidget *viewer, const QString &name) { return viewer->findChild<QPushButton *>(name); }
    void click(QWidget *viewer, const QString &name) { _rig->window().click(link(viewer, name)); }
    QString temporary() { return _rig->fixture().directories()->temporary(); }

    // Returns while the document is still loading, so the caller has time to attach its spy. The
    // path or the url decides whether the document is read from disk or downloaded; with neither,
    // the placeholder shows.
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
        // Downloads that need the token are not sent without one.
        hv::TokenStorage::install(std::make_shared<hv::test::MemorySecureStore>());
        // Waits until the token is stored, so that no viewer can start a download before it.
        hv::test::awaitTask(hv::TokenStorage::write(u"t"_s));
    }
    void cleanup() { _rig.reset(); }

    // The links stop at both ends; the viewer starts at its position after the first show.
    void photosPageWithinTheList_data()
    {
        // The two clicks follow each other, so afterPrevious counts from afterNext and not from
        // start: with 3 photos from 2, next stays at 2 and previous then gives 1.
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
        // Before it is shown the viewer stands at 0, whatever start it was given.
        QCOMPARE(viewer->position(), 0);
        _rig->navigator().open(viewer, hv::RouteOptions::dialog().withDismissable(false));
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        // The start position is set only once the viewer is shown, so it has to be awaited before
        // the links are clicked.
        QTRY_COMPARE(viewer->position(), start);
        click(viewer, u"nextPage"_s);
        QCOMPARE(viewer->position(), afterNext);
        click(viewer, u"previousPage"_s);
        QCOMPARE(viewer->position(), afterPrevious);
        // Every entry has a local path, so nothing may be asked of the server.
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
        // -1 stands for no current page, as there is no document.
        QCOMPARE(pdf->currentPage(), -1);
        QVERIFY(_rig->opener->opened.isEmpty());
        QCOMPARE(_rig->server.requests().size(), 0);
        // Without a source not even the folder for a copy may be made.
        QVERIFY(entriesOf(temporary()).isEmpty());
    }

    // Pages turn only within the document.
    void pdfPagesStayWithinTheDocument_data()
    {
        QTest::addColumn<int>("pages");
        // One click on next for each number, with the page expected after it; the last 2 of the
        // three-page row is the click that must do nothing.
        QTest::addColumn<QList<int>>("afterEachNext");
        QTest::newRow("three pages") << 3 << QList<int>{1, 2, 2};
        QTest::newRow("one page") << 1 << QList<int>{0};
    }
    void pdfPagesStayWithinTheDocument()
    {
        QFETCH(int, pages);
        QFETCH(QList<int>, afterEachNext);
        hv::CautionPdfViewerPopup *viewer = openPdf(write(u"doc.pdf"_s, pdfBytes(pages)), std::nullopt);
        // Must be attached before the event loop runs again, or the signal could be missed and the
        // wait would time out.
        QSignalSpy ready(viewer, &hv::PdfViewerPopup::documentReady);
        QVERIFY(ready.wait(kLimitMs));
        // The signal carries whether the document loaded; it is also sent after a failure.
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
        // Three pages end at 2 and go back to 1; a single page stays at 0.
        QCOMPARE(viewer->currentPage(), std::max(0, afterEachNext.last() - 1));
    }

    // Each viewer writes its own private copy and leaves nothing behind; the copy goes to the system's handler
    // only once complete, as a file URL.
    void theCopyIsPrivateAndGoesWithTheViewer()
    {
        // A default reply and not a queued one, because each round downloads the document anew.
        _rig->server.setDefault(ReplyScript::text(200, pdfBytes(1), "application/pdf"));
        // The second round shows that a new viewer works after the first one's copy is gone. The
        // round number is also the count of hand-overs made so far.
        for (int round = 0; round < 2; ++round) {
            hv::CautionPdfViewerPopup *viewer = openPdf(std::nullopt, _rig->server.origin() + u"/files/x.pdf"_s);
            // Clicked before the copy is complete, so the count of hand-overs must not move.
            click(viewer, u"openInBrowser"_s);
            QCOMPARE(_rig->opener->opened.size(), round);
            QSignalSpy ready(viewer, &hv::PdfViewerPopup::documentReady);
            QVERIFY(ready.wait(kLimitMs));
            const QString copy = viewer->state().temporaryPath;
            QCOMPARE(QFileInfo(copy).fileName(), u"temp_pdf.pdf"_s);
            QVERIFY(copy.startsWith(temporary() + u'/'));
            // The mask keeps Qt's owner, group and other bits and leaves out the user bits
            // (0x0700), which describe the current user's access. The rest must be 0x6000: owner
            // may read and write, group and others nothing.
            QCOMPARE(QFile::permissions(copy) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            const QFileDevice::Permissions folder = QFile::permissions(QFileInfo(copy).path());
            // A folder also needs the owner's execute bit to be entered, so 0x7000 is expected
            // here.
            QCOMPARE(folder & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            click(viewer, u"openInBrowser"_s);
            QCOMPARE(_rig->opener->opened.size(), round + 1);
            QCOMPARE(_rig->opener->opened.last(), QUrl::fromLocalFile(copy));
            _rig->window().click(viewer->findChild<QWidget *>(u"closeButton"_s));
            // Both the copy and its folder must go, and that may come a little after the click, so
            // it is polled.
            QTRY_VERIFY(entriesOf(temporary()).isEmpty());
        }
    }

    // The spinner until the document is had; a failed read or download, or a body that is no PDF behind a
    // ".pdf" address, shows the failure mark, the links inert and no copy left.
    void aDocumentNotHadShowsItsFailure_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The marker "%PDF-" does occur in the body, but not at its start, so a search for it
        // anywhere would wrongly take this page for a document.
        QTest::newRow("no PDF") << false << 200 << QByteArray("<html><body>%PDF-</body></html>");
        // The body is a valid PDF, so only the status can make this one fail.
        QTest::newRow("refused download") << false << 500 << pdfBytes(1);
        // The file does not exist; status and body play no part, as nothing is downloaded.
        QTest::newRow("unreadable local file") << true << 200 << QByteArray();
    }
    void aDocumentNotHadShowsItsFailure()
    {
        QFETCH(bool, local);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ReplyScript reply = ReplyScript::text(status, body, "text/html");
        // Holds the reply back long enough for the spinner to be seen.
        reply.delayBeforeHeaders = std::chrono::milliseconds(200);
        _rig->server.setDefault(reply);
        hv::CautionPdfViewerPopup *viewer = local ? openPdf(_files.filePath(u"missing.pdf"_s), std::nullopt)
                                                  : openPdf(std::nullopt, _rig->server.origin() + u"/files/x.pdf"_s);
        QCOMPARE(viewer->shown(), hv::PdfViewerPopup::Shown::loading);
        QSignalSpy ready(viewer, &hv::PdfViewerPopup::documentReady);
        // Only the delayed download is sure to be loading still once the window is up; a local
        // read may have ended by then.
        if (!local) {
            QVERIFY(QTest::qWaitForWindowExposed(viewer));
            QVERIFY(viewer->findChild<QWidget *>(u"pdfLoading"_s)->isVisible());
        }
        QVERIFY(ready.wait(kLimitMs));
        QCOMPARE(ready.first().first().toBool(), false);
        QCOMPARE(viewer->shown(), hv::PdfViewerPopup::Shown::failed);
        QVERIFY(viewer->findChild<QWidget *>(u"pdfFailed"_s)->isVisible());
        click(viewer, u"openInBrowser"_s);
        click(viewer, u"nextPage"_s);
        QVERIFY(_rig->opener->opened.isEmpty());
        QCOMPARE(viewer->currentPage(), -1);
        QVERIFY(entriesOf(temporary()).isEmpty());
    }

    // Closing a viewer or paging past a photo ends its download: the server sees the connection go.
    void aDownloadNobodyShowsIsCancelled()
    {
        // The reply stalls, so a connection that goes away was ended by the viewer and not by a
        // finished download.
        ReplyScript stall = ReplyScript::text(200, {});
        stall.stall = true;
        _rig->server.setDefault(stall);
        const QString origin = _rig->server.origin();
        auto *photos = new hv::CautionImageViewerPopup(0, {AttachmentEntry{.url = origin + u"/files/a.jpg"_s},
                                                           AttachmentEntry{.url = origin + u"/files/b.jpg"_s}});
        _rig->navigator().open(photos, hv::RouteOptions::dialog().withDismissable(false));
        // The first download must have reached the server before paging, or there would be nothing
        // to cancel.
        QTRY_COMPARE_WITH_TIMEOUT(_rig->server.requests().size(), 1, kLimitMs);
        click(photos, u"nextPage"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_rig->server.requests().size(), 2, kLimitMs);
        QCOMPARE(_rig->server.requests().last().path, QByteArray("/files/b.jpg"));
        // Two downloads were started and one connection is left, so paging ended the first
        // photo's.
        QTRY_COMPARE_WITH_TIMEOUT(_rig->server.openConnectionCount(), 1, kLimitMs);
        _rig->window().click(photos->findChild<QWidget *>(u"closeButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->server.openConnectionCount(), 0, kLimitMs);

        // The count is back at 0 here, so the one connection awaited next is the PDF's.
        hv::CautionPdfViewerPopup *pdf = openPdf(std::nullopt, origin + u"/files/x.pdf"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_rig->server.openConnectionCount(), 1, kLimitMs);
        _rig->window().click(pdf->findChild<QWidget *>(u"closeButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->server.openConnectionCount(), 0, kLimitMs);
    }

    // The viewer's picture is fitted to its area off the UI thread and kept while the area keeps its size; a new
    // size gets a new fit.
    void thePhotoIsFittedToItsArea()
    {
        auto *photos = new hv::CautionImageViewerPopup(
            0, {AttachmentEntry{.path = write(u"large.jpg"_s, jpegBytes(QSize(4000, 3000)))}});
        _rig->navigator().open(photos, hv::RouteOptions::dialog().withDismissable(false));
        QWidget *area = photos->findChild<QWidget *>(u"picture"_s);
        // Worked out anew at each call, because the area changes size later in the test. The box
        // is in device pixels: an area of 800 by 800 at ratio 2 gives 1600 by 1200.
        const auto fitted = [&] {
            const QSize box = area->size() * area->devicePixelRatioF();
            return QSize(4000, 3000).scaled(box, Qt::KeepAspectRatio);
        };
        QTRY_COMPARE_WITH_TIMEOUT(photos->picture().size(), fitted(), kLimitMs);
        // The cache key stays the same while the picture's data does, so an equal key after the
        // repaint shows that nothing was fitted again.
        const qint64 kept = photos->picture().cacheKey();
        area->repaint();
        QCOMPARE(photos->picture().cacheKey(), kept);
        photos->window()->resize(QSize(1280, 800));
        // Waits for a new picture first; a comparison of sizes alone could not tell a new fit from
        // the old one if both came out equal.
        QTRY_VERIFY_WITH_TIMEOUT(photos->picture().cacheKey() != kept, kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(photos->picture().size(), fitted(), kLimitMs);
    }

    // Fitted as shown: a detail's cell is filled and cropped, a viewer's area holds the whole picture; large
    // pictures shrink and small ones grow.
    void picturesAreFittedToTheirBox_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("box");
        // With fill the larger of the two scales is used and the overhang cut off; without it the
        // smaller one, so the whole picture fits.
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QSize>("fitted");
        // The scales are 450/6000 = 0.075 and 368/4000 = 0.092. Filling takes 0.092, which gives
        // 552 by 368, and the width is cropped to 450.
        QTest::newRow("a 24-megapixel photo in a cell")
            << QSize(6000, 4000) << QSize(450, 368) << true << QSize(450, 368);
        QTest::newRow("a small photo in a cell") << QSize(40, 30) << QSize(225, 184) << true << QSize(225, 184);
        QTest::newRow("a large photo in a viewer")
            << QSize(6000, 4000) << QSize(1500, 1500) << false << QSize(1500, 1000);
        // The height decides: 800/4000 = 0.2 is less than 1600/3000, so the width becomes 600.
        QTest::newRow("a portrait photo in a viewer")
            << QSize(3000, 4000) << QSize(1600, 800) << false << QSize(600, 800);
        // Grows by 20, the smaller of 800/40 and 800/30.
        QTest::newRow("a small photo in a viewer") << QSize(40, 30) << QSize(800, 800) << false << QSize(800, 600);
    }
    void picturesAreFittedToTheirBox()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, box);
        QFETCH(bool, fill);
        QFETCH(QSize, fitted);
        QCOMPARE(hv::decodeFitted(jpegBytes(source), {box, fill}).size(), fitted);
        // Bytes that cannot be decoded give a null image and no exception.
        QVERIFY(hv::decodeFitted(QByteArray("not a picture"), {box, fill}).isNull());
    }

    // At start-up the copies no viewer holds go: the one a closed viewer could not remove, and only this
    // program's own; an open viewer's copy, a young folder and anything else stay.
    void staleCopiesAreSwept()
    {
        const QString root = temporary();
        // No viewer has run in this rig yet, so the folder may not exist.
        QVERIFY(QDir().mkpath(root));
        // Makes a folder with empty files of the given names; the sweep is tested on names and
        // ages, not on contents.
        const auto folder = [&](const QString &name, const QStringList &files) {
            const QString path = QDir(root).filePath(name);
            QDir().mkpath(path);
            for (const QString &file : files) {
                QFile(QDir(path).filePath(file)).open(QIODevice::WriteOnly);
            }
            return path;
        };
        const QString left = folder(u"hovanta-pdf-aaaaaa"_s, {u"temp_pdf.pdf"_s});
        // A copy whose writing never finished: the file still has a suffix after its name, and it
        // must go as well.
        const QString halfWritten = folder(u"hovanta-pdf-bbbbbb"_s, {u"temp_pdf.pdf.Xq1234"_s});
        // Its path is not kept because it is not aged below; it stands for a folder too young to
        // be swept.
        folder(u"hovanta-pdf-cccccc"_s, {u"temp_pdf.pdf"_s});
        const QString otherProgram = folder(u"pdf-dddddd"_s, {u"temp_pdf.pdf"_s});
        // The prefix fits, but the second file is not part of a copy, so the whole folder must
        // stay.
        const QString notACopy = folder(u"hovanta-pdf-eeeeee"_s, {u"temp_pdf.pdf"_s, u"notes.txt"_s});
        hv::CautionPdfViewerPopup *viewer = openPdf(write(u"doc.pdf"_s, pdfBytes(1)), std::nullopt);
        QSignalSpy ready(viewer, &hv::PdfViewerPopup::documentReady);
        QVERIFY(ready.wait(kLimitMs));
        const QString open = QFileInfo(viewer->state().temporaryPath).path();
        // The open viewer's folder is aged too, so that only its being in use can save it. This
        // comes after all files are made, because adding one would make its folder young again.
        for (const QString &path : {left, halfWritten, otherProgram, notACopy, open}) {
            age(path);
        }
        hv::sweepStalePdfCopies(root);
        QStringList kept = entriesOf(root);
        kept.sort();
        // Missing from this list are only the finished and the half-written leftovers. Both lists
        // are sorted, since the folder names of viewers are not known beforehand.
        QStringList expected{QFileInfo(open).fileName(), u"hovanta-pdf-cccccc"_s, u"hovanta-pdf-eeeeee"_s,
                             u"pdf-dddddd"_s};
        expected.sort();
        QCOMPARE(kept, expected);
        // The folder's survival is not enough; the open viewer still needs the file in it.
        QVERIFY(QFileInfo::exists(viewer->state().temporaryPath));
    }
};

QTEST_MAIN(TestAttachmentViewers)
#include "tst_attachment_viewers.moc"
