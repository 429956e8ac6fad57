/*
 * Asks the server about an app version in a given environment, with a token that the caller
 * supplies for this one call.
 */
#include "model/data_source/system_data_source.h"

#include "model/api/api_clients.h"
#include "platform/http/bearer_rule.h"

using namespace Qt::StringLiterals;

namespace hv {

SystemDataSource::SystemDataSource()
    : SystemDataSource(std::make_shared<HttpClient>(ApiClients::versionClientOptions()))
{}

SystemDataSource::SystemDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<AppVersion> SystemDataSource::fetchAppVersion(std::optional<QString> token, QString appVersion,
                                                          int environment)
{
    HttpRequest request{.path = u"/v1/version"_s,
                        .query = OrderedParams().add(u"appVersion"_s, appVersion).add(u"environment"_s, environment)};
    // Must stay between building the request and moving it away: the rule needs the request's URL,
    // and the header has to be in place before fetch takes over.
    BearerRule::authorize(request.headers, _client->urlOf(request), token);
    return _client->fetch<AppVersion>(std::move(request));
}

} // namespace hv
