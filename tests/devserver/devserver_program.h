#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "common/util/build_settings.h"
#include "dev_server.h"
#include "platform/http/http_client.h"
#include "platform/http/request_builder.h"
#include "support/http_test_helpers.h"

namespace hv::test {

// The token request for the demo account with this password and client secret, as the program sends it.
inline OrderedParams demoTokenForm(const QString &password, const QString &secret)
{
    const dev::DemoAccount account = dev::DevServer::demoAccount();
    OrderedParams form;
    form.add(QStringLiteral("company_id"), account.companyId)
        .add(QStringLiteral("username"), account.userId)
        .add(QStringLiteral("password"), password)
        .add(QStringLiteral("grant_type"), QStringLiteral("password"))
        .add(QStringLiteral("client_id"), dev::DevServer::oauthClientId())
        .add(QStringLiteral("client_secret"), secret);
    return form;
}

// The development server program (path) on free ports with more switches; killed with this object.
class DevServerProgram final
{
public:
    DevServerProgram(const QString &path, const QStringList &arguments)
    {
        _process.start(path, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--auth-port"),
                                         QStringLiteral("0")} +
                                 arguments);
    }
    ~DevServerProgram()
    {
        _process.kill();
        _process.waitForFinished(5000);
    }
    Q_DISABLE_COPY_MOVE(DevServerProgram)

    QProcess &process() { return _process; }

    // The first two lines it prints (the listening lines), or fewer when no more come for ten seconds.
    QStringList firstLines()
    {
        QStringList lines;
        while (lines.size() < 2 && _process.waitForReadyRead(10000)) {
            while (_process.canReadLine()) {
                lines << QString::fromUtf8(_process.readLine()).trimmed();
            }
        }
        return lines;
    }

    // A token for the demo account from the authorization server on this port.
    static QByteArray demoToken(const QString &authPort)
    {
        HttpClient auth({QStringLiteral("http://127.0.0.1:") + authPort, {}, {}, {}});
        const RawReply issued =
            awaitTask(auth.exchange({.method = "POST",
                                     .path = QStringLiteral("/connect/token/short"),
                                     .body = HttpBody::form(demoTokenForm(dev::DevServer::demoAccount().password,
                                                                          BuildSettings::oauthClientSecret()))}),
                      kTaskLimit);
        return QJsonDocument::fromJson(issued.body)
            .object()
            .value(QStringLiteral("access_token"))
            .toString()
            .toLatin1();
    }

private:
    QProcess _process;
};

} // namespace hv::test
