// Which account attribute each user holds.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

void addAccountLinkRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/account/account-attributes", [&state](const HttpRequestRecord &request, const PathParams &) {
        const std::optional<QString> userId = queryValue(request, u"userId");
        QJsonArray details;
        for (const QJsonObject &link : state.data().links.all()) {
            if (!userId || link.value(u"userId"_s).toString() == *userId) {
                details.append(link);
            }
        }
        return jsonReply({{u"accountDetails"_s, details}});
    });
    rest.add({"PUT"}, "/v1/account/account-attributes", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const auto body = jsonBody(request);
        const auto attribute = body ? demo.attributes.find(body->value(u"accountAttributeId"_s)) : std::nullopt;
        if (!body || !attribute || !body->value(u"userId"_s).isString()) {
            return badRequest(u"userId and a known accountAttributeId are required"_s);
        }
        demo.links.put({{u"userId"_s, body->value(u"userId"_s)},
                        {u"accountAttributeId"_s, attribute->value(u"accountAttributeId"_s)},
                        {u"accountAttributeName"_s, attribute->value(u"accountAttributeName"_s)}});
        return emptyReply();
    });
    rest.add({"DELETE"}, "/v1/account/account-attributes/{userId}",
             [&state](const HttpRequestRecord &, const PathParams &path) {
                 return removal(state.data().links, path.text("userId"));
             });
}

} // namespace hv::dev
