#include "dev_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <build_settings.h> // generated at configure time

#include "attachment_generator.h"
#include "tile_generator.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

QByteArray errorsBody(const QString &code)
{
    return QJsonDocument(QJsonObject{{u"errors"_s, QJsonArray{QJsonObject{{u"code"_s, code}}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString formValue(const QList<QPair<QString, QString>> &items, QStringView name)
{
    for (const auto &[key, value] : items) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

} // namespace

DevServer::DevServer(QObject *parent)
    : QObject(parent),
      _gateway(new HttpServerCore([this](const HttpRequestRecord &request) { return handle(request, true); }, this)),
      _authServer(new HttpServerCore([this](const HttpRequestRecord &request) { return handle(request, false); }, this))
{}

DevServer::~DevServer() = default;

bool DevServer::start(const DevServerOptions &options)
{
    _options = options;
    if (_options.appVersion.isEmpty()) {
        _options.appVersion = QString::fromUtf8(generated::kAppVersion);
    }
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
    _rest = std::make_unique<RestRoutes>(_options.rendezvousPointCount, _options.seed, gatewayOrigin().toString());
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

QByteArray DevServer::issueToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QByteArray token = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    _tokens.insert(token);
    return token;
}

DemoAccount DevServer::demoAccount()
{
    return {u"demo"_s, u"demo-cs"_s, u"demo-pass"_s, u"heli_cs"_s};
}

QString DevServer::oauthClientId()
{
    return u"totc-unhrck-krbk-mmi"_s;
}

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
    if (request.path.startsWith("/_dev/")) {
        return route(request, gateway);
    }
    const auto fault = _faults.take(request);
    ReplyScript answer;
    if (fault && fault->action == FaultRule::Action::status) {
        answer = FaultRules::apply(*fault, {});
    } else {
        answer = route(request, gateway);
        if (fault) {
            answer = FaultRules::apply(*fault, answer);
        }
    }
    _requests.append({gateway ? QByteArrayLiteral("gateway") : QByteArrayLiteral("auth"), request.method, request.path,
                      answer.status});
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
    if (!gateway) {
        if (request.path == "/connect/token/short" && request.method == "POST") {
            return token(request);
        }
        return ReplyScript::json(404, errorsBody(u"NotFound"_s));
    }
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    if (!authorization.startsWith("Bearer ") || !_tokens.contains(authorization.mid(7))) {
        return ReplyScript::json(401, errorsBody(u"Unauthorized"_s));
    }
    return gatewayRoute(request);
}

ReplyScript DevServer::faultsRoute(const HttpRequestRecord &request)
{
    if (request.method == "DELETE") {
        _faults.clear();
        return ReplyScript::json(200, R"({"success":true})");
    }
    if (request.method != "POST") {
        return ReplyScript::json(405, errorsBody(u"MethodNotAllowed"_s));
    }
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    QString error;
    const auto rule = document.isObject() ? FaultRule::fromJson(document.object(), &error) : std::nullopt;
    if (!rule) {
        return ReplyScript::json(400, errorsBody(error.isEmpty() ? u"BadFaultRule"_s : error));
    }
    _faults.add(*rule);
    return ReplyScript::json(200, R"({"success":true})");
}

ReplyScript DevServer::requestsRoute(const HttpRequestRecord &request) const
{
    if (request.method != "GET") {
        return ReplyScript::json(405, errorsBody(u"MethodNotAllowed"_s));
    }
    QJsonArray list;
    for (const LoggedRequest &logged : _requests) {
        list.append(QJsonObject{{u"server"_s, QString::fromLatin1(logged.server)},
                                {u"method"_s, QString::fromLatin1(logged.method)},
                                {u"path"_s, QString::fromUtf8(logged.path)},
                                {u"status"_s, logged.status}});
    }
    return ReplyScript::json(200, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

ReplyScript DevServer::token(const HttpRequestRecord &request)
{
    const auto form = request.formItems();
    const std::optional<DemoUser> account =
        findDemoUser(formValue(form, u"company_id"), formValue(form, u"username"), formValue(form, u"password"));
    const bool accepted =
        formValue(form, u"grant_type") == u"password" && formValue(form, u"client_id") == oauthClientId() &&
        formValue(form, u"client_secret") == QString::fromUtf8(generated::kOauthClientSecret) && account.has_value();
    if (!accepted) {
        return ReplyScript::json(401, jsonBytes(QJsonObject{{u"error"_s, u"invalid_grant"_s}}));
    }
    return ReplyScript::json(200, jsonBytes(QJsonObject{{u"access_token"_s, QString::fromLatin1(issueToken())},
                                                        {u"expires_in"_s, 3600},
                                                        {u"token_type"_s, u"Bearer"_s},
                                                        {u"company_id"_s, account->companyId},
                                                        {u"user_id"_s, account->userId},
                                                        {u"role"_s, account->role}}));
}

ReplyScript DevServer::gatewayRoute(const HttpRequestRecord &request)
{
    if (request.method == "GET" && request.path == "/heli/api/v1/version") {
        return ReplyScript::json(
            200, jsonBytes(QJsonObject{
                     {u"version"_s, _options.appVersion},
                     {u"mustUpdate"_s, false},
                     {u"appDownloadUrl"_s, QString(gatewayOrigin().toString() + u"/app/hovanta-setup.zip")}}));
    }
    static const QRegularExpression tilePath(
        QStringLiteral(R"(^/heli/proxy/api/v1/map/a_smd/NONE/1/EPSG4612/(\d{1,9})/(\d{1,9})/(\d{1,9})\.png\z)"));
    if (request.method == "GET" && request.path.startsWith("/heli/proxy/")) {
        const auto match = tilePath.match(QString::fromUtf8(request.path));
        if (!match.hasMatch()) {
            return ReplyScript::json(404, errorsBody(u"NotFound"_s));
        }
        return ReplyScript::text(
            200, generateTilePng(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
            "image/png");
    }
    // The attachment URLs of the generated records.
    static const QRegularExpression filePath(
        QStringLiteral(R"(^/heli/api/v1/files/([A-Za-z0-9_-]{1,64})\.([A-Za-z]{3,4})\z)"));
    if (request.method == "GET" && request.path.startsWith("/heli/api/v1/files/")) {
        const auto match = filePath.match(QString::fromUtf8(request.path));
        if (match.hasMatch() && match.captured(1) == u"block1s_archive" && match.captured(2) == u"zip") {
            return ReplyScript::text(200, _rest->blockArchive(), "application/zip");
        }
        const auto file = match.hasMatch() ? generateAttachment(match.captured(1), match.captured(2)) : std::nullopt;
        if (!file) {
            return ReplyScript::json(404, errorsBody(u"NotFound"_s));
        }
        return ReplyScript::text(200, file->body, file->contentType);
    }
    if (auto answer = _rest->route(request)) {
        return *answer;
    }
    return ReplyScript::json(404, errorsBody(u"NotFound"_s));
}

} // namespace hv::dev
