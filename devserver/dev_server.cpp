/*
 * Runs a local HTTP server on two ports, a gateway and an authorization server, over one shared
 * state. Starting it binds both ports first and then configures the state, because the state needs
 * the gateway's real address. A request from either listener goes through one handler, which looks
 * for a fault rule, picks the answer by path and logs the result. Paths under /_dev/ steer the
 * server itself and skip both the faults and the log.
 */
#include "dev_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <build_settings.h> // generated at configure time

#include "demo_changes.h"
#include "land_rings.h"
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Both route tables are built from _state, so it must stay declared before them in the class:
// members are constructed in declaration order, whatever the order here. The two callbacks differ
// only in the flag that tells handle() which listener was asked.
DevServer::DevServer(QObject *parent)
    : QObject(parent),
      _gateway(new HttpServerCore([this](const HttpRequestRecord &request) { return handle(request, true); }, this)),
      _authServer(
          new HttpServerCore([this](const HttpRequestRecord &request) { return handle(request, false); }, this)),
      _gatewayRoutes(gatewayRoutes(_state)), _authServerRoutes(authServerRoutes(_state))
{}

DevServer::~DevServer() = default;

bool DevServer::start(const DevServerOptions &options)
{
    _options = options;
    if (_options.appVersion.isEmpty()) {
        _options.appVersion = QString::fromUtf8(generated::kAppVersion);
    }
    // Stays null for the other tile styles. The land file is read before any port is bound, so
    // unreadable data ends the start with no listener open.
    std::shared_ptr<const LandTileRenderer> land;
    if (options.tileStyle == TileStyle::land) {
        QString reason;
        const std::optional<QList<LandRing>> rings = readLandRings(options.landDataPath, &reason);
        if (!rings) {
            _error = u"cannot read the land data \"%1\": %2"_s.arg(options.landDataPath, reason);
            return false;
        }
        land = std::make_shared<const LandTileRenderer>(*rings);
    }
    // Tests whether a port was given, not its value: an explicit 0 is passed on and asks for a
    // free port, while an absent one takes the port of the configured origin.
    const auto wanted = [](const std::optional<quint16> &port, const QUrl &origin) {
        return port ? *port : static_cast<quint16>(origin.port());
    };
    if (!_gateway->listen(wanted(options.gatewayPort, configuredGatewayOrigin()))) {
        _error = u"cannot listen on the gateway port: "_s + _gateway->errorString();
        return false;
    }
    if (!_authServer->listen(wanted(options.authServerPort, configuredAuthServerOrigin()))) {
        _error = u"cannot listen on the authorization server port: "_s + _authServer->errorString();
        return false;
    }
    // Must follow the listen calls: gatewayOrigin() is built from the bound port, which for a
    // requested 0 is known only now.
    _state.configure({.rendezvousPointCount = _options.rendezvousPointCount,
                      .seed = _options.seed,
                      .appVersion = _options.appVersion,
                      .gatewayOrigin = gatewayOrigin().toString(),
                      .blockRows = _options.blockRows,
                      .rendezvousPointFiles = _options.rendezvousPointFiles,
                      .block1DiffRows = _options.block1DiffRows,
                      .memoHistory = _options.memoHistory,
                      .tileStyle = _options.tileStyle,
                      .land = std::move(land),
                      .bulkUploadLimit = _options.bulkUploadLimit});
    return true;
}

quint16 DevServer::gatewayPort() const
{
    return _gateway->port();
}

quint16 DevServer::authServerPort() const
{
    return _authServer->port();
}

QUrl DevServer::gatewayOrigin() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(gatewayPort()));
}

QUrl DevServer::authServerOrigin() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(authServerPort()));
}

QString DevServer::errorString() const
{
    return _error;
}

QByteArray DevServer::issueToken(const QString &userId)
{
    return _state.issueToken(userId);
}

DemoAccount DevServer::demoAccount()
{
    return {u"demo"_s, u"demo-cs"_s, u"demo-pass"_s, u"heli_cs"_s};
}

QString DevServer::oauthClientId()
{
    return u"totc-unhrck-krbk-mmi"_s;
}

// The address from the build settings, which differs from gatewayOrigin() when the options chose
// another port.
QUrl DevServer::configuredGatewayOrigin()
{
    return QUrl(QString::fromUtf8(generated::kApiGatewayBaseUrl));
}

QUrl DevServer::configuredAuthServerOrigin()
{
    return QUrl(QString::fromUtf8(generated::kAuthServerBaseUrl));
}

ReplyScript DevServer::handle(const HttpRequestRecord &request, bool gateway)
{
    // Control requests return before the fault lookup, so a rule that matches every path cannot
    // block the DELETE that clears it.
    if (request.path.startsWith("/_dev/")) {
        return route(request, gateway);
    }
    const auto fault = _faults.take(request);
    ReplyScript answer;
    // A status fault replaces the answer without running the route, so the request changes no
    // data. Other faults let the route do its work and then alter its answer.
    if (fault && fault->action == FaultRule::Action::status) {
        answer = FaultRules::apply(*fault, {});
    } else {
        answer = route(request, gateway);
        if (fault) {
            answer = FaultRules::apply(*fault, answer);
        }
    }
    // Logs the status after the fault was applied, so a route's 200 turned into 503 appears as
    // 503.
    _requests.append({gateway ? QByteArrayLiteral("gateway") : QByteArrayLiteral("auth"), request.method, request.path,
                      request.rawQuery, answer.status});
    return answer;
}

ReplyScript DevServer::route(const HttpRequestRecord &request, bool gateway)
{
    if (request.path == "/_dev/health" && request.method == "GET") {
        return ReplyScript::json(200, R"({"status":"ok"})");
    }
    if (request.path == "/_dev/faults") {
        return faultsRoute(request);
    }
    if (request.path == "/_dev/requests") {
        return requestsRoute(request);
    }
    if (request.path == "/_dev/changes") {
        if (request.method != "POST") {
            return refusal(405, u"MethodNotAllowed"_s);
        }
        return applyDemoChanges(_state.data(), request.body);
    }
    // Comes before the dispatch, so an unknown gateway path without a known token gets 401, not
    // 404. The authorization server skips this check, since clients go there to obtain a token.
    if (gateway) {
        const QByteArray authorization = request.header("authorization").value_or(QByteArray());
        // "Bearer " is seven characters, so mid(7) leaves the token: "Bearer abc" gives "abc". A
        // missing header counts as empty and is refused.
        if (!authorization.startsWith("Bearer ") || !_state.knowsToken(authorization.mid(7))) {
            return refusal(401, u"Unauthorized"_s);
        }
    }
    auto answer = (gateway ? _gatewayRoutes : _authServerRoutes).dispatch(request);
    return answer ? *std::move(answer) : notFound();
}

ReplyScript DevServer::faultsRoute(const HttpRequestRecord &request)
{
    if (request.method == "DELETE") {
        _faults.clear();
        return ReplyScript::json(200, R"({"success":true})");
    }
    if (request.method != "POST") {
        return refusal(405, u"MethodNotAllowed"_s);
    }
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    QString error;
    // A body that is not a JSON object never reaches fromJson, so error stays empty and the reply
    // falls back to BadFaultRule.
    const auto rule = document.isObject() ? FaultRule::fromJson(document.object(), &error) : std::nullopt;
    if (!rule) {
        return refusal(400, error.isEmpty() ? u"BadFaultRule"_s : error);
    }
    _faults.add(*rule);
    return ReplyScript::json(200, R"({"success":true})");
}

ReplyScript DevServer::requestsRoute(const HttpRequestRecord &request) const
{
    if (request.method != "GET") {
        return refusal(405, u"MethodNotAllowed"_s);
    }
    // Reading leaves the log as it is, and an empty log gives an empty array.
    QJsonArray list;
    for (const LoggedRequest &logged : _requests) {
        list.append(QJsonObject{{u"server"_s, QString::fromLatin1(logged.server)},
                                {u"method"_s, QString::fromLatin1(logged.method)},
                                {u"path"_s, QString::fromUtf8(logged.path)},
                                {u"query"_s, QString::fromUtf8(logged.query)},
                                {u"status"_s, logged.status}});
    }
    return ReplyScript::json(200, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace hv::dev
