// The longest stall of the UI event loop while the zip call of a bulk registration takes a DataError refusal at the
// call's limits and reads it as the dialog does, against a frame (16 ms); and the memory the reading takes. Two
// refusals: rows past the body limit, cut there, and the longest that stays within every limit (as many rows as the
// limit of objects and arrays allows). The server runs in a child process (this program with --serve), so that
// neither its writes nor its copy of the body count here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_support.h"
#include "http_server_core.h"
#include "model/api/upload_error.h"
#include "model/data_source/rendezvous_point_data_source.h"

using namespace Qt::StringLiterals;

namespace {

using namespace hv;
using namespace hv::bench;

constexpr int kRounds = 3;
constexpr double kFrameMs = 16.0;
// The faults of a misspelt base: two columns of every row.
const QByteArray kRowTail =
    R"(,"amountOfErrorColumns":2,"errorColumns":[{"column":"GPS番号","value":"GPS0001","errorMessage":)"
    R"("GPS番号が重複しています"},{"column":"拠点名","value":"八王子消防署","errorMessage":"拠点名が存在しません"}]})";
// The envelope's objects and arrays, and each row's.
constexpr qsizetype kEnvelopeContainers = 5;
constexpr qsizetype kRowContainers = 4;

struct Refusal {
    const char *name;
    qsizetype rows;
};

// The rows of each refusal: past the body limit, and as many as the limit of objects and arrays allows.
std::vector<Refusal> refusals()
{
    const ReplyLimits &limits = kBulkRegistrationReplyLimits;
    return {{"cut", limits.bytes / (kRowTail.size() + 12) + 10'000},
            {"whole", (limits.containers - kEnvelopeContainers) / kRowContainers}};
}

QByteArray refusalBody(qsizetype rows)
{
    QByteArray body = R"({"errors":[{"code":"DataError","message":"DataError","additionalInfo":{"amountOfErrors":)" +
                      QByteArray::number(rows) + R"(,"dataErrors":[)";
    body.reserve(body.size() + rows * (kRowTail.size() + 16));
    for (qsizetype row = 0; row < rows; ++row) {
        body.append(row ? "," : "").append(R"({"row":)").append(QByteArray::number(row + 2)).append(kRowTail);
    }
    return body.append("]}}]}");
}

// The child: answers every request with the refusal of `rows` rows; prints its port.
int serve(qsizetype rows)
{
    const dev::ReplyScript refusal = dev::ReplyScript::json(400, refusalBody(rows));
    dev::HttpServerCore server([&refusal](const dev::HttpRequestRecord &) { return refusal; });
    if (!server.listen()) {
        return 1;
    }
    std::printf("port %d\n", server.port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Restarts the peak (VmHWM) at the resident size now.
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        fail(u"cannot restart the peak resident size"_s);
    }
}

QCoro::Task<UploadError> refusedUpload(RendezvousPointDataSource *source, QString zip)
{
    std::shared_ptr<const TransportError> failure;
    try {
        co_await source->fileBulkUpload(zip, u"bench"_s);
    } catch (const TransportError &error) {
        failure = std::make_shared<const TransportError>(error);
    }
    if (!failure) {
        fail(u"the upload was not refused"_s);
    }
    // Handed over whole, as the dialog's notifier does: the worker that reads the body frees it.
    co_return co_await UploadError::read(std::move(failure));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--serve") == 0) {
        return serve(QByteArray(argv[2]).toLongLong());
    }
    QTemporaryDir folder;
    const QString zip = folder.filePath(u"points.zip"_s);
    QFile zipFile(zip);
    // Never read: the server refuses whatever it is sent.
    if (!zipFile.open(QIODevice::WriteOnly) || zipFile.write("zip") != 3) {
        fail(u"cannot write the zip"_s);
    }
    zipFile.close();

    StallMeter stall;

    // What the machine alone costs the loop: its longest stall while nothing is read.
    {
        stall.start();
        QEventLoop idle;
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        idle.exec();
        std::printf("info: idle loop: longest stall %.1fms in 2 s\n", stall.stop());
    }

    double worstStall = 0;
    for (const Refusal &refusal : refusals()) {
        QProcess server;
        server.start(QCoreApplication::applicationFilePath(), {u"--serve"_s, QString::number(refusal.rows)});
        if (!server.waitForReadyRead(120'000)) {
            fail(u"the server did not start"_s);
        }
        const QString port = QString::fromLatin1(server.readLine().trimmed().split(' ').value(1));
        const auto client = std::make_shared<HttpClient>(ClientOptions{.baseUrl = u"http://127.0.0.1:"_s + port});
        RendezvousPointDataSource source(client);

        std::vector<double> stallMs;
        qint64 peakKb = 0;
        for (int round = 0; round < kRounds; ++round) {
            resetPeak();
            const qint64 startKb = statusKb("VmRSS");
            QElapsedTimer timer;
            timer.start();
            stall.start();
            // Kept past the measurement, as the dialog keeps it.
            const UploadError error = wait(refusedUpload(&source, zip));
            stallMs.push_back(stall.stop());
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            peakKb = std::max(peakKb, statusKb("VmHWM") - startKb);
            const qsizetype expected = std::min(refusal.rows, kBulkRegistrationReplyLimits.elements);
            if (error.type != UploadErrorType::dataError || error.amountOfErrors != refusal.rows ||
                error.messages.size() != expected) {
                fail(u"%1: read %2 of %3 rows"_s.arg(QLatin1StringView(refusal.name))
                         .arg(error.messages.size())
                         .arg(refusal.rows));
            }
            std::printf("info: %s rows=%lld read=%lld round %d: %.0fms, longest stall %.1fms\n", refusal.name,
                        static_cast<long long>(refusal.rows), static_cast<long long>(error.messages.size()), round + 1,
                        ms, stallMs.back());
        }
        std::printf("info: %s refusal: longest stall median %.1fms, peak memory of the reading %.0f MiB\n",
                    refusal.name, median(stallMs), static_cast<double>(peakKb) / 1024);
        worstStall = std::max(worstStall, median(stallMs));
        server.terminate();
        server.waitForFinished(5000);
    }
    std::printf("bench: bulk-refusal-ui-stall project=%.1fms baseline=%.0fms ratio=%.2f\n", worstStall, kFrameMs,
                worstStall / kFrameMs);
    return 0;
}
