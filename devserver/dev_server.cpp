#include "dev_server.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <build_settings.h> // generated at configure time

namespace hv::dev {
namespace {

void installNotFound(QHttpServer &server)
{
    server.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        const QJsonObject body{
            {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("not_found")}}}}};
        responder.write(QJsonDocument(body), QHttpServerResponder::StatusCode::NotFound);
    });
}

quint16 listenOn(QHttpServer &server, quint16 port)
{
    return server.listen(QHostAddress::LocalHost, port);
}

} // namespace

DevServer::DevServer(QObject *parent)
    : QObject(parent), _gateway(std::make_unique<QHttpServer>()), _authServer(std::make_unique<QHttpServer>())
{
    installNotFound(*_gateway);
    installNotFound(*_authServer);
}

DevServer::~DevServer() = default;

bool DevServer::start(const DevServerPorts &ports)
{
    const auto wanted = [](const std::optional<quint16> &port, const QUrl &origin) {
        return port ? *port : static_cast<quint16>(origin.port());
    };
    _gatewayPort = listenOn(*_gateway, wanted(ports.gateway, configuredGatewayOrigin()));
    if (_gatewayPort == 0) {
        _error = QStringLiteral("cannot listen on the gateway port");
        return false;
    }
    _authServerPort = listenOn(*_authServer, wanted(ports.authServer, configuredAuthServerOrigin()));
    if (_authServerPort == 0) {
        _error = QStringLiteral("cannot listen on the authorization server port");
        return false;
    }
    return true;
}

quint16 DevServer::gatewayPort() const
{
    return _gatewayPort;
}

quint16 DevServer::authServerPort() const
{
    return _authServerPort;
}

QUrl DevServer::gatewayOrigin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_gatewayPort));
}

QUrl DevServer::authServerOrigin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_authServerPort));
}

QString DevServer::errorString() const
{
    return _error;
}

QUrl DevServer::configuredGatewayOrigin()
{
    return QUrl(QString::fromUtf8(generated::kApiGatewayBaseUrl));
}

QUrl DevServer::configuredAuthServerOrigin()
{
    return QUrl(QString::fromUtf8(generated::kAuthServerBaseUrl));
}

} // namespace hv::dev
