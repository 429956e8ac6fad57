#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QHttpServer;

namespace hv::dev {

// Which ports to listen on; absent means the port of the build settings' origin, 0 a free one.
struct DevServerPorts {
    std::optional<quint16> gateway;
    std::optional<quint16> authServer;
};

// Serves loopback only, with one listener per origin of the build settings.
class DevServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevServer)

public:
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    // Starts both listeners; false (with errorString) when a port cannot be bound.
    bool start(const DevServerPorts &ports = {});

    quint16 gatewayPort() const;
    quint16 authServerPort() const;
    QUrl gatewayOrigin() const;
    QUrl authServerOrigin() const;
    QString errorString() const;

    // The origins configured at build time.
    static QUrl configuredGatewayOrigin();
    static QUrl configuredAuthServerOrigin();

private:
    std::unique_ptr<QHttpServer> _gateway;
    std::unique_ptr<QHttpServer> _authServer;
    quint16 _gatewayPort = 0;
    quint16 _authServerPort = 0;
    QString _error;
};

} // namespace hv::dev
