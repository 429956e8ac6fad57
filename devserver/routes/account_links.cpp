// Which account attribute each user holds.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Lists, sets and removes the links between users and attributes, which demo.links looks up by
// user id. One PUT both links and unlinks, and its checks run in order: the user id, then an
// explicit null, then the attribute lookup. Nothing is stored until all of them have passed.
void addAccountLinkRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/account/account-attributes", [&state](const HttpRequestRecord &request, const PathParams &) {
        const std::optional<QString> userId = queryValue(request, u"userId");
        QJsonArray details;
        for (const QJsonObject &link : state.data().links.all()) {
            // Without a userId every link is listed; a user without a link gives an empty list.
            if (!userId || link.value(u"userId"_s).toString() == *userId) {
                details.append(link);
            }
        }
        return jsonReply({{u"accountDetails"_s, details}});
    });
    rest.add({"PUT"}, "/v1/account/account-attributes", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const auto body = jsonBody(request);
        if (!body || !body->value(u"userId"_s).isString()) {
            return badRequest(u"userId is required"_s);
        }
        // A null id unlinks the user, linked or not.
        if (body->contains(u"accountAttributeId"_s) && body->value(u"accountAttributeId"_s).isNull()) {
            // This has to come before the lookup, which would otherwise treat the null as an
            // attribute id. A body that lacks the key is no unlink and goes on to the lookup.
            demo.links.remove(body->value(u"userId"_s));
            return emptyReply();
        }
        const auto attribute = demo.attributes.find(body->value(u"accountAttributeId"_s));
        if (!attribute) {
            return badRequest(u"a known accountAttributeId or null is required"_s);
        }
        // The id and name come from the attribute found, so a name sent in the body is ignored.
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
