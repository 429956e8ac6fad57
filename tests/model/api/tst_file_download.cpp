/*
 * Exercises the file download functions against a scripted HTTP server and checks four things:
 * which URLs are accepted, what is sent, which error comes back and what stays on disk. Before
 * each test, init starts a server, names it as the server origin, makes a temporary folder the
 * download root and stores the token "t". These settings are global to the process, so cleanup
 * takes them back. A test that scripts a reply queues it before it starts the download, and
 * afterwards reads the recorded requests, the connection count or the folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "model/api/file_download.h"
#include "platform/http/download_roots.h"
#include "platform/http/server_origins.h"
#include "state/token_storage.h"
#include "support/debug_print_capture.h"
#include "support/http_test_helpers.h"
#include "support/memory_secure_store.h"
#include "support/scripted_http_server.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestFileDownload final : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files from one test are still there in the next. Tests
    // that check for absence therefore rely on names or folders that no other test fills.
    QTemporaryDir _root;
    // Replaced in init, so connection counts and recorded requests start from nothing in each test
    // and data row.
    std::unique_ptr<ScriptedHttpServer> _gateway;

    QString url(const QString &name) const { return _gateway->origin() + u"/heli/api/v1/files/"_s + name; }

private slots:
    void init()
    {
        _gateway = std::make_unique<ScriptedHttpServer>();
        // Needs the running server, because its origin is not known earlier.
        ServerOrigins::use(_gateway->origin(), _gateway->origin());
        DownloadRoots::install({_root.path()});
        setFileDownloadLimits({kPatientLimits, kPatientLimits});
        // The store has to be in place before the write, so that the token goes into memory and
        // later shows up as "Bearer t".
        TokenStorage::install(std::make_shared<MemorySecureStore>());
        awaitTask(TokenStorage::write(u"t"_s), kTaskLimit);
    }
    void cleanup()
    {
        TokenStorage::reset();
        setFileDownloadLimits({});
        DownloadRoots::install({});
        ServerOrigins::use({}, {});
        // The server goes last, when no setting names its origin any more.
        _gateway.reset();
    }

    void checksUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("https, upper-case png") << u"https://gw.example.jp/f/A.PNG"_s << true;
        QTest::newRow("http pdf") << u"http://gw.example.jp/f/a.pdf"_s << true;
        QTest::newRow("jpeg") << u"https://gw.example.jp/f/a.jpeg"_s << true;
        QTest::newRow("zip") << u"https://gw.example.jp/f/a.zip"_s << true;
        // This URL ends in "?x=1", so the row shows that the end of the whole URL counts, not the
        // end of its path.
        QTest::newRow("query after the extension") << u"https://gw.example.jp/f/a.png?x=1"_s << false;
        QTest::newRow("gif") << u"https://gw.example.jp/f/a.gif"_s << false;
        QTest::newRow("ftp") << u"ftp://gw.example.jp/f/a.png"_s << false;
        QTest::newRow("png without the dot") << u"https://gw.example.jp/f/apng"_s << false;
        // In a regular expression, $ also matches just before a final line break. This row fails
        // if the check is written that way.
        QTest::newRow("line break after the extension") << u"https://gw.example.jp/f/a.png\n"_s << false;
    }
    void checksUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        DebugPrintCapture capture;
        QCOMPARE(isAllowDownloadUrlFileType(url), allowed);
        // An accepted URL must print nothing, and a refused one exactly one line with the URL in
        // quotes. The capture has to exist before the call to see it.
        QCOMPARE(capture.lines(), allowed ? QStringList() : QStringList{u"not allow '"_s + url + u'\''});
    }

    void refusedUrlSendsNothing_data()
    {
        QTest::addColumn<int>("function");
        QTest::newRow("download") << 0;
        QTest::newRow("downloadZip") << 1;
        QTest::newRow("downloadFileBytesWithAuth") << 2;
    }
    void refusedUrlSendsNothing()
    {
        QFETCH(int, function);
        const QString refused = url(u"a.gif"_s);
        const QString target = _root.filePath(u"a.gif"_s);
        DebugPrintCapture capture;
        switch (function) {
        case 0:
            QVERIFY_THROWS_EXCEPTION(InvalidFileTypeError, awaitTask(download(refused, target), kTaskLimit));
            break;
        case 1:
            QVERIFY_THROWS_EXCEPTION(InvalidFileTypeError,
                                     awaitTask(downloadZip(refused, target, CancellationToken()), kTaskLimit));
            break;
        default:
            QVERIFY_THROWS_EXCEPTION(InvalidFileTypeError, awaitTask(downloadFileBytesWithAuth(refused), kTaskLimit));
        }
        // Only the last line is compared, because the URL check prints its own "not allow" line as
        // well.
        QVERIFY(capture.lines().last().endsWith(u" Invalid file type:"_s + refused));
        // Keeps the event loop running for a moment, so that a connection opened late would still
        // be counted before the comparison with 0.
        QTest::qWait(20);
        QCOMPARE(_gateway->connectionCount(), 0);
        QVERIFY(!QFileInfo::exists(target));
    }

    void yieldsStatusAndHeaders()
    {
        _gateway->enqueue(ReplyScript::text(200, "PNG", "image/png"));
        // Nothing here creates the folders KIVO Nure/Caution/7, so the download has to manage with
        // missing parent folders.
        const QString target = _root.filePath(u"KIVO Nure/Caution/7/a.png"_s);
        const DownloadReply reply = awaitTask(download(url(u"a.png"_s), target), kTaskLimit);
        QCOMPARE(reply.statusCode, 200);
        QCOMPARE(reply.headers.value("content-type"), QByteArray("image/png"));
        QCOMPARE(_gateway->requests().at(0).header("authorization"), QByteArray("Bearer t"));
    }

    // Without a cached token the gateway would refuse the request with 401: it is not sent.
    void sendsNothingWithoutCachedToken()
    {
        TokenStorage::install(std::make_shared<MemorySecureStore>()); // nothing cached
        const auto error = failureOf(downloadFileBytesWithAuth(url(u"a.pdf"_s)));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::other);
        QTest::qWait(20);
        QCOMPARE(_gateway->connectionCount(), 0);
    }

    // Attachment URLs are server data: a URL on another origin is fetched without the token.
    void keepsTokenFromOtherOrigins()
    {
        // A second server listening beside the gateway has an origin of its own, which init never
        // registered. The expected nullopt means that the header is absent, not merely empty.
        ScriptedHttpServer files;
        awaitTask(downloadFileBytesWithAuth(files.origin() + u"/a.pdf"_s), kTaskLimit);
        QCOMPARE(files.requests().at(0).header("authorization"), std::nullopt);
    }

    // The HTML text of a 404 must surface as a failure and not be handed back as the bytes of the
    // picture.
    void failsBytesOnErrorPage()
    {
        _gateway->enqueue(ReplyScript::text(404, "<html>Not Found</html>", "text/html"));
        const auto error = failureOf(downloadFileBytesWithAuth(url(u"a.png"_s)));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badResponse);
    }

    void cancelledArchiveLeavesNothing()
    {
        ReplyScript slow = ReplyScript::text(200, QByteArray(8192, 'z'), "application/zip");
        // The pause is set at 2048 of 8192 bytes and lasts 10 s, so the cancel after 300 ms falls
        // in the middle of the body.
        slow.pause = ReplyScript::Pause{2048, 10s, false};
        _gateway->enqueue(slow);
        const QString target = _root.filePath(u"archive.zip"_s);
        const CancellationToken token;
        // The lambda holds a copy of the token, so the test depends on copies sharing one
        // cancelled state.
        QTimer::singleShot(300ms, [token] { token.cancel(); });
        setFileDownloadLimits({kPatientLimits, {}});
        const auto error = failureOf(downloadZip(url(u"archive.zip"_s), target, token));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::cancelled);
        // Hidden files are listed too, so a leftover partial file with a dotted name would show.
        // Subfolders are not entered, so files that other tests keep there do not matter.
        QCOMPARE(QDir(_root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Each kind stops at its own cap, with a clear error and no file left, whether the body is announced or not.
    void downloadsStopAtTheirCap_data()
    {
        QTest::addColumn<int>("kind"); // 0 tile, 1 attachment, 2 archive
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        const QStringList names{u"tile"_s, u"attachment"_s, u"archive"_s};
        for (int kind = 0; kind < 3; ++kind) {
            // The caps differ by one byte per kind, which exposes a mix-up between them. For the
            // archive, kind 2, 1002 bytes are kept and 1003 are refused.
            QTest::addRow("%s at its cap", qPrintable(names.at(kind))) << kind << qint64(1000 + kind) << false;
            QTest::addRow("%s beyond its cap", qPrintable(names.at(kind))) << kind << qint64(1001 + kind) << true;
        }
    }
    void downloadsStopAtTheirCap()
    {
        QFETCH(int, kind);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        FileDownloadLimits limits{kPatientLimits, kPatientLimits};
        limits.tileBytes = 1000;
        limits.attachmentBytes = 1001;
        limits.archiveBytes = 1002;
        setFileDownloadLimits(limits);
        _gateway->enqueue(ReplyScript::text(200, QByteArray(size, 'z'), "application/octet-stream"));
        // Each row has its own folder, such as "KIVO Nure/2-1003", so the last check cannot meet a
        // folder from an earlier row.
        const QString folder = _root.filePath(u"KIVO Nure/%1-%2"_s.arg(kind).arg(size));
        const QString target = folder + u"/a.zip"_s;
        const auto run = [&] {
            const QString file = url(u"a.zip"_s);
            switch (kind) {
            case 0:
                return awaitTask(download(file, target, FileDownloadKind::tile), kTaskLimit);
            case 1:
                // No kind is passed here: the default has to be the attachment, with its cap of
                // 1001 bytes.
                return awaitTask(download(file, target), kTaskLimit);
            default:
                return awaitTask(downloadZip(file, target, CancellationToken()), kTaskLimit);
            }
        };
        if (!refused) {
            run();
            QCOMPARE(QFileInfo(target).size(), size);
            return;
        }
        try {
            run();
            QFAIL("the download was kept");
        } catch (const DownloadFileError &error) {
            const QString text = QString::fromUtf8(error.what());
            // Refused rows are one byte over, so size - 1 is the cap: 1003 bytes must be reported
            // as a "cap of 1002 bytes".
            QVERIFY2(text.contains(u"cap of %1 bytes"_s.arg(size - 1)) && text.contains(u"/heli/api/v1/files/a.zip"_s),
                     qPrintable(text));
        }
        // Looks at the folder and not only the file, so a refused download may not leave an empty
        // parent folder either.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // An error body is read only as far as the error keeps it: a slow or endless error page does not hold the
    // download.
    void errorBodyIsReadOnlyAsFarAsItIsKept()
    {
        ReplyScript page = ReplyScript::text(404, QByteArray(4 * 1024 * 1024, 'e'), "text/html");
        // Reading the 4 MiB page to its end would mean sitting through a 60 s pause at 2 MiB. The
        // failure has to come from the 404 status before that.
        page.pause = ReplyScript::Pause{2 * 1024 * 1024, 60s, false};
        _gateway->enqueue(page);
        const auto error = failureOf(downloadFileBytesWithAuth(url(u"a.png"_s)));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badResponse);
    }

    void refusesTargetOutsideRoots()
    {
        // The URL itself is acceptable, so the refusal can only come from the target, which "../"
        // moves beside the root. It must happen before a connection is opened.
        QVERIFY_THROWS_EXCEPTION(DownloadFileError,
                                 awaitTask(download(url(u"a.png"_s), _root.filePath(u"../a.png"_s)), kTaskLimit));
        QTest::qWait(20);
        QCOMPARE(_gateway->connectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileDownload)
#include "tst_file_download.moc"
