// The authorization server's token endpoint: the password grant for the demo users.
#include <build_settings.h> // generated at configure time

#include "dev_server.h"
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// A demo user, or an account registered through /v1/user with the password it was last given.
std::optional<DemoUser> findAccount(const DemoData &demo, const QString &companyId, const QString &userId,
                                    const QString &password)
{
    // The fixed demo users are tried first, so a match there never consults the registered
    // accounts.
    if (std::optional<DemoUser> user = findDemoUser(companyId, userId, password)) {
        return user;
    }
    // A registered account needs an entry in both places under the same user id: its password here
    // and its record in users.
    const auto stored = demo.passwords.find(userId);
    const std::optional<QJsonObject> user = demo.users.find(userId);
    // The order matters: stored is read only once it is known to be found, and user only once it
    // holds a record.
    if (stored == demo.passwords.end() || stored->second != password || !user ||
        user->value(u"companyId"_s).toString() != companyId) {
        return std::nullopt;
    }
    return DemoUser{companyId, userId, password, user->value(u"role"_s).toString()};
}

} // namespace

void addTokenRoutes(RouteTable &table, ServerState &state)
{
    table.add({"POST"}, "/connect/token/short", [&state](const HttpRequestRecord &request, const PathParams &) {
        // Looked up before the grant and the client are checked, but it counts only when all four
        // conditions below hold.
        const std::optional<DemoUser> account =
            findAccount(state.data(), formValue(request, u"company_id"), formValue(request, u"username"),
                        formValue(request, u"password"));
        const bool accepted =
            formValue(request, u"grant_type") == u"password" &&
            formValue(request, u"client_id") == DevServer::oauthClientId() &&
            formValue(request, u"client_secret") == QString::fromUtf8(generated::kOauthClientSecret) &&
            account.has_value();
        if (!accepted) {
            // Each refusal gives the same body, so a wrong client, a wrong password and an unknown
            // user look alike to the caller.
            return ReplyScript::json(401, jsonBytes(QJsonObject{{u"error"_s, u"invalid_grant"_s}}));
        }
        // Reached only by accepted requests, as issueToken remembers the token under this user id,
        // which tokenActsAs later compares.
        return jsonReply({{u"access_token"_s, QString::fromLatin1(state.issueToken(account->userId))},
                          {u"expires_in"_s, 3600},
                          {u"token_type"_s, u"Bearer"_s},
                          {u"company_id"_s, account->companyId},
                          {u"user_id"_s, account->userId},
                          {u"role"_s, account->role}});
    });
}

} // namespace hv::dev
