/*
 * Tests downloads to a file and to memory against a scripted local server. Every test starts with
 * one temporary folder installed as the permitted root and a target path below it, and ends with
 * that folder emptied. The tests cover the content written, the thread that writes it, how much of
 * a body may wait in memory, what remains on disk after a failure, and which targets are refused.
 * Some of them occupy the whole global thread pool to hold back the disk work.
 */
#include <memory>
#include <utility>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "platform/http/download_roots.h"
#include "platform/http/downloader.h"
#include "platform/http/file_sink.h"
#include "support/http_test_helpers.h"
#include "support/scripted_http_server.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal.
// Tests that care about the difference check for existence as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, since opening a file does not. The file is closed on return,
// so its bytes are in place before a download starts. A failed QVERIFY leaves only this helper,
// not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps every worker of the global pool busy until released (or until it goes).
class BusyWorkers final
{
public:
    // Starts one blocking task per pool thread and returns only when all of them are running: with
    // a maximum of 8 threads, acquire(8) waits for eight signals. It would wait on for as long as
    // other work held a thread.
    BusyWorkers() : _workers(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < _workers; ++i) {
            QThreadPool::globalInstance()->start([busy = _busy, release = _release] {
                busy->release();
                release->acquire();
            });
        }
        _busy->acquire(_workers);
    }
    // Frees the workers even when a failed check leaves the test early; otherwise the pool would
    // stay blocked for later tests.
    ~BusyWorkers() { release(); }
    Q_DISABLE_COPY_MOVE(BusyWorkers)

    void release() { _release->release(std::exchange(_workers, 0)); }

private:
    // Number of workers still held. release() swaps it for zero, so a second call, such as the
    // destructor's after an explicit one, releases nothing.
    int _workers;
    // Shared with the workers, which may still be inside acquire() when this object goes.
    std::shared_ptr<QSemaphore> _busy = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> _release = std::make_shared<QSemaphore>();
};

} // namespace

class TestDownloader final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _root;
    QString _target;

    // By default the limits are patient, so a slow machine does not cause a time-out; tests about
    // idle time pass kShortLimits.
    DownloadRequest request(const ScriptedHttpServer &server, HttpLimits limits = kPatientLimits) const
    {
        return {server.url(u"/files/a.png"_s), {}, limits, {}, {}};
    }

private slots:
    void init()
    {
        QVERIFY(_root.isValid());
        DownloadRoots::install({_root.path()});
        // The folders above the photo do not exist yet, so a download has to create them.
        _target = _root.filePath(u"KIVO Nure/RP/a_b_1/photo.png"_s);
    }
    void cleanup()
    {
        DownloadRoots::install({});
        QDir(_root.path()).removeRecursively();
        // removeRecursively takes the root folder with it, and the next test needs it to exist.
        QDir().mkpath(_root.path());
    }

    void writesFileAndCreatesFolders()
    {
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::text(200, "PNGDATA", "image/png"));
        const DownloadReply reply = awaitTask(Downloader::toFile(request(server), _target), kTaskLimit);
        QCOMPARE(reply.statusCode, 200);
        QCOMPARE(reply.headers.value("content-type"), QByteArray("image/png"));
        QCOMPARE(readFile(_target), QByteArray("PNGDATA"));
    }

    void replacesExistingFile()
    {
        // The old content is longer than the new, so a leftover tail would show if the file were
        // overwritten in place.
        writeFile(_target, "OLD-CONTENT-LONGER");
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::text(200, "NEW", "image/png"));
        awaitTask(Downloader::toFile(request(server), _target), kTaskLimit);
        QCOMPARE(readFile(_target), QByteArray("NEW"));
        QCOMPARE(QDir(QFileInfo(_target).path()).entryList(QDir::Files), QStringList{u"photo.png"_s});
    }

    // Every file operation runs on a worker (creating a file and syncing it stall the UI thread): while every
    // worker is busy the body has arrived but the folder holds what it held before, without a new folder or
    // file; the new file is in place once a worker is free.
    void writesTheFileOnAWorker_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::newRow("replacing a file") << QByteArray("OLD");
        QTest::newRow("into a new folder") << QByteArray();
    }
    void writesTheFileOnAWorker()
    {
        QFETCH(QByteArray, previous);
        if (!previous.isEmpty()) {
            writeFile(_target, previous);
        }
        const QString folder = QFileInfo(_target).path();
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::text(200, "NEW", "image/png"));
        // The workers must be occupied before the download starts, or a file operation could slip
        // through.
        BusyWorkers busy;
        QCoro::Task<DownloadReply> download = Downloader::toFile(request(server), _target);
        QTRY_COMPARE(server.connectionCount(), 1);
        // Gives the body time to arrive and any write outside the workers time to show.
        QTest::qWait(100);
        // The folder may exist only if the previous file brought it along.
        QCOMPARE(QFileInfo::exists(folder), !previous.isEmpty());
        QCOMPARE(readFile(_target), previous);
        busy.release();
        QCOMPARE(awaitTask(std::move(download), kTaskLimit).statusCode, 200);
        QCOMPARE(readFile(_target), QByteArray("NEW"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"photo.png"_s});
    }

    // A disk slower than the network: while every worker is busy, no more of a large body waits for them than the
    // bound (the rest stays in the reply, holding the server back), and the wait is not taken for an idle server;
    // the file is whole once the workers are free.
    void holdsLittleOfTheBodyWhileTheDiskLags()
    {
        QByteArray body(32 * 1024 * 1024, Qt::Uninitialized);
        // The pattern repeats every 251 bytes, which is out of step with blocks sized in powers of
        // two: a shift by 4096 bytes moves it by 80, so a lost or swapped block would show.
        for (qsizetype i = 0; i < body.size(); ++i) {
            body[i] = static_cast<char>(i % 251);
        }
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::text(200, body, "application/zip"));
        BusyWorkers busy;
        // The test keeps its own hold on the sink, to watch how full it gets during the download.
        const auto sink = std::make_shared<FileSink>(_target);
        QCoro::Task<DownloadReply> download = Downloader::toFile(request(server, kShortLimits), sink);
        QTRY_COMPARE(sink->room(), 0);
        // Waits four times the idle limit with the sink full; a wait wrongly counted as server
        // silence would end the download with a time-out here.
        QTest::qWait(4 * kShortLimits.receive.count());
        busy.release();
        QCOMPARE(awaitTask(std::move(download), kTaskLimit).statusCode, 200);
        QVERIFY2(sink->peakWaitingBytes() <= kMaxWaitingBodyBytes,
                 QByteArray::number(sink->peakWaitingBytes()).constData());
        QCOMPARE(sink->waitingBytes(), 0);
        QVERIFY(readFile(_target) == body);
    }

    // Whatever ends the exchange early, the previous file stays byte for byte and nothing partial remains.
    void keepsPreviousFileOnFailure_data()
    {
        QTest::addColumn<ReplyScript>("script");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<TransportErrorKind>("kind");

        QTest::newRow("404") << ReplyScript::json(404, "{\"errors\":[]}") << false << TransportErrorKind::badResponse;
        ReplyScript pause = ReplyScript::text(200, QByteArray(4096, 'x'), "image/png");
        // 1024 of the 4096 bytes arrive, then the pause has to outlast the receive limit of
        // kShortLimits.
        pause.pause = ReplyScript::Pause{1024, 2s, false};
        QTest::newRow("idle time-out mid-body") << pause << false << TransportErrorKind::receiveTimeout;
        ReplyScript slow = ReplyScript::text(200, QByteArray(4096, 'x'), "application/zip");
        slow.pause = ReplyScript::Pause{1024, 10s, false};
        QTest::newRow("cancelled mid-body") << slow << true << TransportErrorKind::cancelled;
        ReplyScript broken = ReplyScript::text(200, QByteArray(4096, 'x'), "image/png");
        broken.closeAfterBytes = 1024;
        QTest::newRow("connection closed mid-body") << broken << false << TransportErrorKind::connectionError;
    }
    void keepsPreviousFileOnFailure()
    {
        QFETCH(ReplyScript, script);
        QFETCH(bool, cancel);
        QFETCH(TransportErrorKind, kind);
        writeFile(_target, "OLD");
        ScriptedHttpServer server;
        server.setDefault(script);
        // The cancel row does without the short limits, so that a time-out cannot come before the
        // cancellation at 300 ms.
        DownloadRequest downloadRequest = request(server, cancel ? HttpLimits{} : kShortLimits);
        const CancellationToken token;
        if (cancel) {
            downloadRequest.cancelToken = token;
            // The timer holds a copy of the token; copies share their state, so cancelling this
            // one reaches the request.
            QTimer::singleShot(300ms, [token] { token.cancel(); });
        }
        const auto error = failureOf(Downloader::toFile(downloadRequest, _target));
        QVERIFY(error);
        QCOMPARE(error->kind(), kind);
        QCOMPARE(readFile(_target), QByteArray("OLD"));
        // Hidden files are listed too, so that a temporary file left behind would be noticed.
        QCOMPARE(QDir(QFileInfo(_target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"photo.png"_s});
    }

    void leavesNoFileWhenNoneExisted()
    {
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::json(404, "{}"));
        QVERIFY(failureOf(Downloader::toFile(request(server), _target)));
        QVERIFY(!QFileInfo::exists(_target));
        // A failed download must not leave the folders behind either.
        QVERIFY(!QFileInfo::exists(QFileInfo(_target).path()));
    }

    void keepsBoundedErrorBody()
    {
        ScriptedHttpServer server;
        // The body is 3 MiB, or 3145728 bytes, of which at most 1048576 may be kept. Each byte is
        // one character, so the string length can be compared directly.
        server.enqueue(ReplyScript::text(500, QByteArray(3 << 20, 'e')));
        const auto error = failureOf(Downloader::toFile(request(server), _target));
        QVERIFY(error && error->reply());
        const qsizetype kept = std::get<QString>(error->reply()->body).size();
        QVERIFY2(kept > 0 && kept <= 1024 * 1024, QByteArray::number(kept).constData());
    }

    void refusesTargetsOutsideRoots_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("parent folder") << u"../x.png"_s;
        QTest::newRow("nested parent folders") << u"KIVO Nure/../../x.png"_s;
        QTest::newRow("through a link out of the root") << u"link/x.png"_s;
        QTest::newRow("the root itself") << QString();
    }
    void refusesTargetsOutsideRoots()
    {
        QFETCH(QString, relative);
        QTemporaryDir outside;
        // The path through the link lies below the root as text but leads outside it, so a
        // comparison of path text alone would let it pass.
        QVERIFY(QFile::link(outside.path(), _root.filePath(u"link"_s)));
        ScriptedHttpServer server;
        const QString target = relative.isEmpty() ? _root.path() : _root.path() + u'/' + relative;
        QVERIFY_THROWS_EXCEPTION(DownloadFileError, awaitTask(Downloader::toFile(request(server), target), kTaskLimit));
        // Leaves time for a stray connection to show up: a count of zero means that the target was
        // refused before anything was requested.
        QTest::qWait(20);
        QCOMPARE(server.connectionCount(), 0);
        QVERIFY(QDir(outside.path()).isEmpty());
    }

    void refusesEveryTargetWithoutRoots()
    {
        // Replaces the root installed by init() with none, after which even the usual target is
        // refused.
        DownloadRoots::install({});
        QVERIFY_THROWS_EXCEPTION(DownloadFileError, DownloadRoots::confine(_target));
    }

    void fetchesBytes()
    {
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::text(200, "%PDF-1.7", "application/pdf"));
        QCOMPARE(awaitTask(Downloader::toBytes(request(server)), kTaskLimit), QByteArray("%PDF-1.7"));
    }

    void failsBytesOnErrorStatus()
    {
        ScriptedHttpServer server;
        // The error page must come back as a failure, not as the bytes of the requested file.
        server.enqueue(ReplyScript::text(404, "<html>not found</html>", "text/html"));
        const auto error = failureOf(Downloader::toBytes(request(server)));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badResponse);
        QCOMPARE(error->statusCode(), 404);
    }
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
