// The real program under Xvfb against the development server on the build settings' ports: a demo account
// typed into the login screen signs in, the first-time setup fills the database and the map page opens.
// Runs on the private session bus and keyring of with_keyring.sh; the program's folders are a fresh
// temporary profile. Everything started here is ended by its own process.
#include <algorithm>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>

#include "dev_server.h"
#include "support/await_task.h"
#include "support/process_runner.h"

using namespace Qt::StringLiterals;
using hv::test::awaitTask;
using hv::test::runProcess;

namespace {

// Start-up, sign-in and the first fill take seconds; the limits only guard against a hang.
constexpr int kLimitMs = 60000;

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QCoro::Task<QByteArray> get(QUrl url)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const std::unique_ptr<QNetworkReply> reply(co_await manager.get(QNetworkRequest(url)));
    co_return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

} // namespace

class TestEndToEnd final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _profile;
    QProcess _xvfb;
    QProcess _devserver;
    QProcess _program;
    QString _display;

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, _display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        return environment;
    }

    // The program's own folders, all below the temporary profile; the bus and the keyring stay the wrapper's.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = displayEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = _profile.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(folder);
            environment.insert(QString::fromLatin1(name), folder);
        }
        return environment;
    }

    // Its output, or nothing when it failed.
    std::optional<QByteArray> xdotool(const QStringList &arguments)
    {
        hv::test::ProcessOptions options;
        options.environment = displayEnvironment();
        options.timeoutMs = kLimitMs;
        const hv::test::ProcessResult result = runProcess(u"xdotool"_s, arguments, options);
        if (!result.finished || result.exitCode != 0) {
            qWarning().noquote() << "xdotool" << arguments.join(u' ') << "failed:" << result.standardError;
            return std::nullopt;
        }
        return result.standardOutput;
    }

    // The window has its final size once the root view with the login screen sits in it.
    bool windowIsPrepared()
    {
        return xdotool({u"search"_s, u"--name"_s, u"KIVO Nure"_s, u"getwindowgeometry"_s})
            .value_or(QByteArray())
            .contains("Geometry: 1920x1038");
    }

    QJsonObject preferences() const
    {
        QFile file(_profile.filePath(u"xdg_data_home/hovanta/preferences.json"_s));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QStringList loggedRequests()
    {
        const QUrl url(hv::dev::DevServer::configuredGatewayOrigin().toString() + u"/_dev/requests"_s);
        QStringList requests;
        for (const QJsonValue &entry : QJsonDocument::fromJson(awaitTask(get(url))).array()) {
            const QJsonObject request = entry.toObject();
            requests << request.value(u"method"_s).toString() + u' ' + request.value(u"path"_s).toString() + u' ' +
                            QString::number(request.value(u"status"_s).toInt());
        }
        return requests;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_profile.isValid());
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on the bus of with_keyring.sh");

        // Xvfb picks a free display and writes its number to standard output.
        _xvfb.start(u"Xvfb"_s,
                    {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s, u"-nolisten"_s, u"tcp"_s});
        QVERIFY2(_xvfb.waitForStarted(), "Xvfb is missing (tools/setup installs it)");
        QTRY_VERIFY_WITH_TIMEOUT(_xvfb.canReadLine(), kLimitMs);
        _display = u':' + QString::fromLatin1(_xvfb.readLine()).trimmed();

        _devserver.start(QStringLiteral(HV_DEVSERVER), {});
        QVERIFY(_devserver.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(_devserver.peek(4096)).count(u"devserver: listening"_s) == 2 ||
                                     _devserver.state() == QProcess::NotRunning,
                                 kLimitMs);
        QVERIFY2(_devserver.state() == QProcess::Running,
                 qPrintable(u"the devserver did not start (is tools/run using its ports?): "_s +
                            QString::fromUtf8(_devserver.readAllStandardError())));
    }

    void cleanupTestCase()
    {
        stop(_program);
        stop(_devserver);
        stop(_xvfb);
    }

    void aDemoAccountTypedIntoTheLoginScreenReachesTheMapPage()
    {
        _program.setProcessEnvironment(programEnvironment());
        _program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _program.start(QStringLiteral(HV_HOVANTA), {});
        QVERIFY(_program.waitForStarted());
        QVERIFY(xdotool({u"search"_s, u"--sync"_s, u"--name"_s, u"KIVO Nure"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(windowIsPrepared(), kLimitMs);
        QVERIFY(xdotool({u"search"_s, u"--sync"_s, u"--name"_s, u"KIVO Nure"_s, u"windowfocus"_s, u"--sync"_s}));

        // The company field holds the focus; Enter moves on, and on the password it signs in.
        const hv::dev::DemoAccount demo = hv::dev::DevServer::demoAccount();
        for (const QString &text : {demo.companyId, demo.userId, demo.password}) {
            QVERIFY(xdotool({u"type"_s, u"--delay"_s, u"20"_s, text}));
            QVERIFY(xdotool({u"key"_s, u"Return"_s}));
        }

        QTRY_VERIFY_WITH_TIMEOUT(preferences().value(u"did_setup_local_db"_s) == QJsonValue(true), kLimitMs);
        const QJsonObject stored = preferences();
        QCOMPARE(stored.value(u"company_id"_s).toString(), demo.companyId);
        QCOMPARE(stored.value(u"role"_s).toString(), demo.role);
        QVERIFY2(!stored.contains(u"access_token"_s), "the token belongs in the keyring");

        const QStringList requests = loggedRequests();
        const auto answered = [&requests](const QString &start) {
            return std::any_of(requests.cbegin(), requests.cend(),
                               [&start](const QString &request) { return request.startsWith(start); });
        };
        for (const QString &request : {u"POST /connect/token/short 200"_s, u"GET /heli/api/v1/version 200"_s,
                                       u"GET /heli/api/v1/account/account-attributes"_s,
                                       u"GET /account/api/heli/company/v1/users/emergency 200"_s}) {
            QVERIFY2(answered(request), qPrintable(request + u" is not in the log:\n"_s + requests.join(u'\n')));
        }

        hv::test::ProcessOptions options;
        options.environment = displayEnvironment();
        const hv::test::ProcessResult shot =
            runProcess(u"import"_s, {u"-window"_s, u"root"_s, QStringLiteral(HV_SCREENSHOT)}, options);
        QVERIFY2(shot.finished && shot.exitCode == 0, shot.standardError.constData());
        QVERIFY(_program.state() == QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
