#pragma once

// What the benchmarks that talk to the development server share: running a task to its end, the event loop's
// longest stall, the process's memory, the median of rounds, the devserver as a child process and a login with the
// demo account.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "common/util/build_settings.h"
#include "dev_server.h"
#include "model/api/api_clients.h"
#include "model/entity/auth.h"
#include "platform/http/http_client.h"
#include "platform/http/request_builder.h"

namespace hv::bench {

// The devserver child while it runs: an early end stops it too, since std::exit destroys no local.
inline QProcess *runningDevServer = nullptr;

// Ends the benchmark with the reason.
[[noreturn]] inline void fail(const QString &what)
{
    std::fprintf(stderr, "bench: %s\n", qUtf8Printable(what));
    if (runningDevServer) {
        runningDevServer->terminate();
        runningDevServer->waitForFinished(5000);
    }
    std::exit(1);
}

// Runs the event loop until the task ends; its error ends the benchmark.
template <class T>
T wait(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = run();
    if (!done) {
        loop.exec();
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            fail(QString::fromUtf8(e.what()));
        }
    }
    return std::move(*value);
}

inline QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await task;
    co_return true;
}

// The longest time the event loop went without a turn between start and stop, less the meter's own tick.
class StallMeter final
{
public:
    StallMeter()
    {
        _ticker.setTimerType(Qt::PreciseTimer);
        _ticker.setInterval(kTickMs);
        QObject::connect(&_ticker, &QTimer::timeout, &_ticker, [this] { tick(); });
    }
    Q_DISABLE_COPY_MOVE(StallMeter)

    void start()
    {
        _longestNs = 0;
        _clock.start();
        _lastNs = 0;
        _ticker.start();
    }
    double stop()
    {
        tick();
        _ticker.stop();
        return std::max(0.0, static_cast<double>(_longestNs) / 1e6 - kTickMs);
    }

private:
    static constexpr int kTickMs = 1;

    void tick()
    {
        const qint64 now = _clock.nsecsElapsed();
        _longestNs = std::max(_longestNs, now - _lastNs);
        _lastNs = now;
    }

    QTimer _ticker;
    QElapsedTimer _clock;
    qint64 _lastNs = 0;
    qint64 _longestNs = 0;
};

// The control of a StallMeter: a thread of the same process that only sleeps 1 ms at a time, and its longest gap
// between start and stop, less its own sleep. What it measures is the machine's (the scheduler, other load, the
// process's memory map held by another thread), not the event loop's work, so a stall is read against it.
class SleeperStall final
{
public:
    SleeperStall() = default;
    ~SleeperStall() { stop(); }
    Q_DISABLE_COPY_MOVE(SleeperStall)

    void start()
    {
        stop();
        _running = true;
        _longestNs = 0;
        _sleeper = std::thread([this] {
            using Clock = std::chrono::steady_clock;
            auto last = Clock::now();
            while (_running) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kSleepMs));
                const auto now = Clock::now();
                _longestNs = std::max<qint64>(_longestNs, std::chrono::nanoseconds(now - last).count());
                last = now;
            }
        });
    }
    double stop()
    {
        if (_sleeper.joinable()) {
            _running = false;
            _sleeper.join();
        }
        return std::max(0.0, static_cast<double>(_longestNs.load()) / 1e6 - kSleepMs);
    }

private:
    static constexpr int kSleepMs = 1;

    std::thread _sleeper;
    std::atomic<bool> _running = false;
    std::atomic<qint64> _longestNs = 0;
};

// Kilobytes of a line of /proc/self/status: "VmRSS" (the resident size now) or "VmHWM" (its peak).
inline qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read /proc/self/status"));
    }
    const QByteArray prefix = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    fail(QStringLiteral("no %1 in /proc/self/status").arg(QString::fromLatin1(field)));
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The devserver on free ports with the given options; stopped when the benchmark ends.
struct DevServerProcess {
    QProcess process;
    QString gateway;
    QString authServer;

    explicit DevServerProcess(const QStringList &options)
    {
        process.start(QStringLiteral(HV_DEVSERVER), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                                QStringLiteral("--auth-port"), QStringLiteral("0")} +
                                                        options);
        QStringList origins;
        while (origins.size() < 2 && process.waitForReadyRead(30000)) {
            while (process.canReadLine()) {
                origins << QString::fromUtf8(process.readLine()).trimmed().section(u' ', -1);
            }
        }
        runningDevServer = &process;
        if (origins.size() < 2) {
            fail(QStringLiteral("the devserver did not start"));
        }
        gateway = origins.at(0);
        authServer = origins.at(1);
    }
    ~DevServerProcess()
    {
        runningDevServer = nullptr;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    Q_DISABLE_COPY_MOVE(DevServerProcess)
};

// A password-grant login with the demo account, as the login screen sends it; within `limits` when given (the
// devserver makes its data on first use, which takes a while for a large one).
inline std::shared_ptr<const Auth> login(std::optional<HttpLimits> limits = std::nullopt)
{
    const dev::DemoAccount account = dev::DevServer::demoAccount();
    ClientOptions options = ApiClients::tokenClientOptions();
    if (limits) {
        options.limits = *limits;
    }
    HttpClient tokenClient(options);
    OrderedParams form;
    form.add(QStringLiteral("company_id"), account.companyId)
        .add(QStringLiteral("username"), account.userId)
        .add(QStringLiteral("password"), account.password)
        .add(QStringLiteral("grant_type"), QStringLiteral("password"))
        .add(QStringLiteral("client_id"), dev::DevServer::oauthClientId())
        .add(QStringLiteral("client_secret"), BuildSettings::oauthClientSecret());
    auto auth = std::make_shared<const Auth>(wait(tokenClient.fetch<Auth>(
        {.method = "POST", .path = QStringLiteral("/token/short"), .body = HttpBody::form(form)})));
    if (!auth->accessToken) {
        fail(QStringLiteral("no token"));
    }
    return auth;
}

// The session's logout, which a benchmark never needs.
inline QCoro::Task<void> noLogout()
{
    co_return;
}

// A curl header file with the bearer, readable by its owner only ("-H @file"), so that the token never
// stands on a command line.
inline void writeBearerHeaderFile(const QString &path, const QByteArray &token)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail(QStringLiteral("cannot write the header file"));
    }
    file.write("Authorization: Bearer " + token + '\n');
}

} // namespace hv::bench
