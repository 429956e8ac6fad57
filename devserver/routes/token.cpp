// The authorization server's token endpoint: the password grant for the demo users.
#include <build_settings.h> // generated at configure time

#include "dev_server.h"
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

void addTokenRoutes(RouteTable &table, ServerState &state)
{
    table.add({"POST"}, "/connect/token/short", [&state](const HttpRequestRecord &request, const PathParams &) {
        const std::optional<DemoUser> account = findDemoUser(
            formValue(request, u"company_id"), formValue(request, u"username"), formValue(request, u"password"));
        const bool accepted =
            formValue(request, u"grant_type") == u"password" &&
            formValue(request, u"client_id") == DevServer::oauthClientId() &&
            formValue(request, u"client_secret") == QString::fromUtf8(generated::kOauthClientSecret) &&
            account.has_value();
        if (!accepted) {
            return ReplyScript::json(401, jsonBytes(QJsonObject{{u"error"_s, u"invalid_grant"_s}}));
        }
        return jsonReply({{u"access_token"_s, QString::fromLatin1(state.issueToken())},
                          {u"expires_in"_s, 3600},
                          {u"token_type"_s, u"Bearer"_s},
                          {u"company_id"_s, account->companyId},
                          {u"user_id"_s, account->userId},
                          {u"role"_s, account->role}});
    });
}

} // namespace hv::dev
