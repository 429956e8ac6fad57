#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "fault_rules.h"
#include "http_server_core.h"
#include "route_table.h"
#include "server_state.h"

namespace hv::dev {

struct DevServerOptions {
    // Absent: the port of the build settings' origin; 0: a free port.
    std::optional<quint16> gatewayPort;
    std::optional<quint16> authServerPort;
    // The version the version check reports; empty: the build's version.
    QString appVersion{};
    // How many rendezvous points the change list holds, and the seed they are generated from.
    int rendezvousPointCount = 100;
    quint32 seed = 1;
    // Rows the address-block archive holds besides the demo blocks, generated from the seed.
    qint64 blockRows = 0;
    // At most this many attachments to a generated rendezvous point (0: none); the other fields stay as they are.
    int rendezvousPointFiles = 3;
    // Generated changed blocks over the 47 prefectures that the block change list serves besides the stored
    // ones, made a page at a time.
    qint64 block1DiffRows = 0;
    // Past flight memos of the demo base before today's, one a day.
    int memoHistory = 3;
    // What the tile proxy answers with; land draws from the prepared land data file (land_rings.h), which
    // start() reads.
    TileStyle tileStyle = TileStyle::pattern;
    QString landDataPath{};
    // The largest bulk-registration archive the server takes, in bytes.
    qint64 bulkUploadLimit = 1024LL * 1024 * 1024;
};

// The account the token endpoint accepts.
struct DemoAccount {
    QString companyId{};
    QString userId{};
    QString password{};
    QString role{};
};

// One request the server answered, as its log keeps it: no headers or bodies, so no secret (no query of
// this API carries one).
struct LoggedRequest {
    QByteArray server{}; // "gateway" or "auth"
    QByteArray method{};
    QByteArray path{};
    QByteArray query{}; // as sent, still percent-encoded; empty without one
    int status = 0;
};

// Serves loopback only, with one listener per origin of the build settings: the gateway (REST, version
// check, tiles, downloads) and the authorization server (token), each answering from its route table
// (server_routes.h). Fault rules switch misbehaviours on per path, from
// C++ or through POST and DELETE /_dev/faults; POST /_dev/changes changes the demo data (demo_changes.h).
// Every other request is logged, in order of arrival, for requests() and GET /_dev/requests.
class DevServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevServer)

public:
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    // Starts both listeners; false (with errorString) when the land data cannot be read or a port cannot be
    // bound.
    bool start(const DevServerOptions &options = {});

    [[nodiscard]] quint16 gatewayPort() const;
    [[nodiscard]] quint16 authServerPort() const;
    [[nodiscard]] QUrl gatewayOrigin() const;
    [[nodiscard]] QUrl authServerOrigin() const;
    [[nodiscard]] QString errorString() const;

    FaultRules &faults() { return _faults; }
    [[nodiscard]] const QList<LoggedRequest> &requests() const { return _requests; }
    // A fresh token the gateway accepts, as the token endpoint issues it to userId; without one it stands for
    // any user.
    QByteArray issueToken(const QString &userId = {});

    static DemoAccount demoAccount();
    static QString oauthClientId();
    // The origins configured at build time.
    static QUrl configuredGatewayOrigin();
    static QUrl configuredAuthServerOrigin();

private:
    ReplyScript handle(const HttpRequestRecord &request, bool gateway);
    ReplyScript route(const HttpRequestRecord &request, bool gateway);
    ReplyScript faultsRoute(const HttpRequestRecord &request);
    ReplyScript requestsRoute(const HttpRequestRecord &request) const;

    HttpServerCore *_gateway;
    HttpServerCore *_authServer;
    DevServerOptions _options;
    FaultRules _faults;
    QList<LoggedRequest> _requests;
    QString _error;
    ServerState _state;
    RouteTable _gatewayRoutes;
    RouteTable _authServerRoutes;
};

} // namespace hv::dev
