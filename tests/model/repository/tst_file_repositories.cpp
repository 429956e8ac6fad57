/*
 * Runs the attachment and map tile downloads for real, against a scripted local HTTP server and a
 * temporary root folder. The origins, download roots, time limits and token store are process-wide
 * settings, so init() points them at this test's objects before each test and cleanup() sets them
 * back. A test scripts the reply, runs a fetch to its end with awaitTask and then looks at the
 * error, the file on disk or the requests the server counted.
 */
#include <QTemporaryDir>
#include <QTest>

#include "model/api/file_download.h"
#include "model/repository/attachment_download.h"
#include "model/repository/caution_files_repository.h"
#include "model/repository/map_repository.h"
#include "model/repository/rendezvous_point_files_repository.h"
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

class TestFileRepositories final : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests of the class and is not emptied between them, so each test uses
    // paths of its own; a file left at a failing row's path would break its check that nothing was
    // written.
    QTemporaryDir _root;
    std::unique_ptr<ScriptedHttpServer> _gateway;

private slots:
    void init()
    {
        _gateway = std::make_unique<ScriptedHttpServer>();
        // Needs the server made on the line above, because its origin is known only then. Both
        // origins name the same server.
        ServerOrigins::use(_gateway->origin(), _gateway->origin());
        DownloadRoots::install({_root.path()});
        // Short limits let the row with the stalled reply end in a time-out soon;
        // fetchesAttachment() replaces them.
        setFileDownloadLimits({kShortLimits, kShortLimits});
        // A download that needs the token is not sent without one.
        TokenStorage::install(std::make_shared<MemorySecureStore>());
        awaitTask(TokenStorage::write(u"t"_s), kTaskLimit);
    }
    void cleanup()
    {
        TokenStorage::reset();
        setFileDownloadLimits({});
        DownloadRoots::install({});
        ServerOrigins::use({}, {});
        _gateway.reset();
    }

    // Both attachment repositories hide why a fetch failed: the caller only learns that it did.
    void hideFailureReasons_data()
    {
        QTest::addColumn<bool>("caution");
        QTest::addColumn<QString>("file");
        QTest::addColumn<ReplyScript>("script");
        QTest::addColumn<int>("requests");

        ReplyScript stall;
        stall.stall = true;
        for (const bool caution : {false, true}) {
            const char *kind = caution ? "caution" : "rendezvous point";
            // A .gif address is turned down before anything is sent, hence 0 connections and a
            // reply script that is not used.
            QTest::addRow("%s: refused URL", kind) << caution << u"a.gif"_s << ReplyScript() << 0;
            QTest::addRow("%s: 404", kind) << caution << u"a.jpg"_s << ReplyScript::json(404, "{}") << 1;
            QTest::addRow("%s: time-out", kind) << caution << u"a.pdf"_s << stall << 1;
        }
    }
    void hideFailureReasons()
    {
        QFETCH(bool, caution);
        QFETCH(QString, file);
        QFETCH(ReplyScript, script);
        QFETCH(int, requests);
        _gateway->setDefault(script);
        const QString url = _gateway->origin() + u"/heli/api/v1/files/"_s + file;
        const QString path = _root.filePath(u"KIVO Nure/RP/x/"_s + file);
        DebugPrintCapture capture;

        // The repository is a temporary that is gone when this statement ends, while the task is
        // awaited further down, so the fetch must not need its repository after its first
        // suspension.
        auto fetch = caution ? CautionFilesRepositoryImpl().fetchFiles(url, path)
                             : RendezvousPointFilesRepositoryImpl().fetchFiles(url, path);
        try {
            awaitTask(std::move(fetch), kTaskLimit);
            QFAIL("the fetch succeeded");
        } catch (const AttachmentFetchError &error) {
            QCOMPARE(QByteArray(error.what()), QByteArray());
        }
        QCOMPARE(_gateway->connectionCount(), requests);
        QVERIFY(!QFileInfo::exists(path));
        // The reason the caller does not get is printed instead: the last line holds the message
        // and ends with the path.
        QVERIFY(capture.lines().last().startsWith(u"ignore download: message = "_s));
        QVERIFY(capture.lines().last().endsWith(u", path = "_s + path));
    }

    void fetchesAttachment()
    {
        // This download has to succeed, so the short limits of init() must not cut it off on a
        // slow machine.
        setFileDownloadLimits({kPatientLimits, kPatientLimits});
        _gateway->enqueue(ReplyScript::text(200, "JPEG", "image/jpeg"));
        const QString path = _root.filePath(u"KIVO Nure/Caution/3/a.jpg"_s);
        awaitTask(CautionFilesRepositoryImpl().fetchFiles(_gateway->origin() + u"/f/a.jpg"_s, path), kTaskLimit);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("JPEG"));
    }

    void passesMapFailuresOnUnchanged()
    {
        _gateway->enqueue(ReplyScript::json(404, "{\"errors\":[]}"));
        const auto error = failureOf(
            MapRepositoryImpl().fetchMap(mapTileUrl(12, 3637, 1612), _root.filePath(u"tiles/12/3637/1612.png"_s)));
        // Checked before the error is dereferenced below; unlike the attachments, a map tile's
        // failure keeps its kind and status.
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badResponse);
        QCOMPARE(error->statusCode(), 404);
    }

    void buildsTileUrl()
    {
        QCOMPARE(mapTileUrl(12, 3637, 1612),
                 _gateway->origin() + u"/heli/proxy/api/v1/map/a_smd/NONE/1/EPSG4612/12/3637/1612.png"_s);
    }
};

QTEST_GUILESS_MAIN(TestFileRepositories)
#include "tst_file_repositories.moc"
