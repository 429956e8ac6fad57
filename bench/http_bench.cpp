// Fetching and decoding the rendezvous-point change list through the shared REST client, against curl plus
// a plain JSON parse of the same bytes; and the longest stall of the UI event loop meanwhile. The two sides
// take turns, and each side's figure is its fastest round: on a shared machine a round is slowed by whatever
// else runs, by tens of percent and on either side, so medians of a few rounds compare the load more than the
// code. Every round is printed. Then, for information, a write's answer whose head holds 23,000 short fields,
// distinct and all of one name, read by the write connection.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "bench_support.h"
#include "model/api/app_dio.h"
#include "model/data_source/rendezvous_point_data_source.h"
#include "model/entity/rendezvous_point_search.h"
#include "platform/http/server_origins.h"
#include "platform/http/write_connection.h"

using namespace Qt::StringLiterals;

namespace {

using namespace hv;
using namespace hv::bench;

constexpr int kRecords = 20000;
constexpr int kRounds = 9;
constexpr double kFrameMs = 16.0;

constexpr int kHeadFields = 23000;

// A write's answer whose head holds `fields` short fields, distinct or all of one name, read by the write connection:
// the time from the request until the reply ends, and the event loop's longest stall meanwhile.
std::pair<double, double> readHeadOfFields(int fields, bool distinct)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    for (int i = 0; i < fields; ++i) {
        head += (distinct ? "x" + QByteArray::number(i) : QByteArray("x")) + ": v\r\n";
    }
    head += "\r\n{}";
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &head] {
            if (socket->readAll().contains("\r\n\r\n")) {
                socket->write(head);
                socket->disconnectFromHost();
            }
        });
    });
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        fail(u"cannot listen"_s);
    }
    WriteConnectionManager manager;
    StallMeter stall;
    QElapsedTimer timer;
    timer.start();
    stall.start();
    QNetworkReply *reply =
        manager.post(QNetworkRequest(QUrl(u"http://127.0.0.1:%1/v1/x"_s.arg(server.serverPort()))), QByteArray("{}"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double stallMs = stall.stop();
    reply->deleteLater();
    return {ms, stallMs};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    DevServerProcess server({u"--rp-count"_s, QString::number(kRecords)});
    ServerOrigins::use(server.gateway, server.authServer);
    const std::shared_ptr<const Auth> session = login();
    const QByteArray token = session->accessToken->toUtf8();
    const std::shared_ptr<HttpClient> dio = AppDio::create({[session] { return session; }, &noLogout});
    const HttpRequest diffRequest{.path = u"/v1/rendezvous-points/diff"_s,
                                  .replyLimits = kRendezvousPointListReplyLimits};

    QTemporaryDir folder;
    const QString headerFile = folder.filePath(u"headers"_s);
    writeBearerHeaderFile(headerFile, token);
    const QString url = ApiClients::restBaseUrl() + u"/v1/rendezvous-points/diff"_s;
    const RawReply raw = wait(dio->exchange(diffRequest));
    const QByteArray body = raw.body;

    std::vector<ApiRendezvousPoints> kept; // released after the stall measurement, as a screen would keep them
    StallMeter stall;
    std::vector<double> stallMs;

    const auto project = [&]() {
        QElapsedTimer timer;
        timer.start();
        stall.start();
        ApiRendezvousPoints points = wait(dio->fetch<ApiRendezvousPoints>(diffRequest));
        stallMs.push_back(stall.stop());
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (points.rendezvousPoints.size() != kRecords) {
            std::fprintf(stderr, "bench: %lld records instead of %d\n",
                         static_cast<long long>(points.rendezvousPoints.size()), kRecords);
            std::exit(1);
        }
        kept.push_back(std::move(points));
        return ms;
    };
    const auto baseline = [&]() {
        QElapsedTimer timer;
        timer.start();
        QProcess curl;
        curl.start(u"curl"_s, {u"-s"_s, u"-o"_s, u"/dev/null"_s, u"-H"_s, u'@' + headerFile, url});
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            fail(u"curl failed"_s);
        }
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject()) {
            fail(u"the change list is not a JSON object"_s);
        }
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    };

    project();
    baseline();
    stallMs.clear(); // of the warm-up
    std::vector<double> projectMs;
    std::vector<double> baselineMs;
    for (int round = 0; round < kRounds; ++round) {
        projectMs.push_back(project());
        baselineMs.push_back(baseline());
        kept.clear();
    }

    std::printf("records: %d\n", kRecords);
    std::printf("body: %lld bytes\n", static_cast<long long>(body.size()));
    for (int round = 0; round < kRounds; ++round) {
        std::printf("round %d: project=%.1fms baseline=%.1fms\n", round + 1, projectMs.at(round), baselineMs.at(round));
    }
    std::printf("medians: project=%.1fms baseline=%.1fms\n", median(projectMs), median(baselineMs));
    const double projectBest = *std::min_element(projectMs.begin(), projectMs.end());
    const double baselineBest = *std::min_element(baselineMs.begin(), baselineMs.end());
    const double stallMedian = median(stallMs);
    std::printf("bench: changelist-fetch-decode project=%.1fms baseline=%.1fms ratio=%.2f\n", projectBest, baselineBest,
                projectBest / baselineBest);
    std::printf("bench: event-loop-max-stall project=%.1fms baseline=%.0fms ratio=%.2f\n", stallMedian, kFrameMs,
                stallMedian / kFrameMs);
    // Informational: a head of many fields is read in time linear in them, a number of distinct ones capped.
    const auto [distinctMs, distinctStall] = readHeadOfFields(kHeadFields, true);
    const auto [repeatedMs, repeatedStall] = readHeadOfFields(kHeadFields, false);
    std::printf("bench: write-answer-head fields=%d distinct=%.1fms (stall %.1fms) repeated=%.1fms (stall %.1fms)\n",
                kHeadFields, distinctMs, distinctStall, repeatedMs, repeatedStall);
    return 0;
}
