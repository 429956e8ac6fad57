// Account attributes: a base and the groups whose points and CS data the holders see.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Registers listing, writing and deleting of account attributes. The handlers hold the state by
// reference, so it must outlive the table. Stored records carry just ids and a name; replies to
// reads and writes go through attributeJson instead of showing the stored form. Deletion depends
// on the links kept by the account link routes, which point to attributes by id.
void addAccountAttributeRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/account-attributes", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const std::optional<QString> id = queryValue(request, u"accountAttributeId");
        QJsonArray list;
        for (const QJsonObject &attribute : demo.attributes.all()) {
            // The ids are compared as text, so "07" does not find attribute 7. An id that matches
            // nothing gives an empty list, not an error, and without the parameter the whole
            // collection is listed.
            if (!id || QString::number(attribute.value(u"accountAttributeId"_s).toInteger()) == *id) {
                list.append(demo.attributeJson(attribute));
            }
        }
        return jsonReply({{u"accountAttributes"_s, list}});
    });
    rest.add(
        {"POST", "PATCH"}, "/v1/account-attributes", [&state](const HttpRequestRecord &request, const PathParams &) {
            DemoData &demo = state.data();
            const Write write = readWrite(request, demo.attributes, {{u"accountAttributeName"_s, QJsonValue::String}});
            if (write.refused) {
                return *write.refused;
            }
            // Built from the body alone, for a change as for a new record: nothing is carried over
            // from the earlier attribute, so a PATCH has to send the fields it wants to keep.
            const QJsonObject stored{
                {u"accountAttributeId"_s, write.id},
                {u"accountAttributeName"_s, write.body.value(u"accountAttributeName"_s)},
                {u"locationId"_s, write.body.value(u"locationId"_s)},
                {u"rendezvousPointDisplayGroupId"_s, write.body.value(u"rendezvousPointDisplayGroupId"_s)},
                {u"csManagementGroupId"_s, write.body.value(u"csManagementGroupId"_s)}};
            demo.attributes.put(stored);
            return jsonReply(demo.attributeJson(stored));
        });
    // Refused while users hold the attribute.
    rest.add({"DELETE"}, "/v1/account-attributes/{id:int}",
             [&state](const HttpRequestRecord &, const PathParams &path) {
                 DemoData &demo = state.data();
                 const qint64 id = path.number("id");
                 QJsonArray userIds;
                 // The scan does not stop at the first holder, because the refusal names them all:
                 // with two users linked to attribute 3, deleting 3 answers 409 with both user ids
                 // and removes nothing.
                 for (const QJsonObject &link : demo.links.all()) {
                     if (link.value(u"accountAttributeId"_s).toInteger() == id) {
                         userIds.append(link.value(u"userId"_s));
                     }
                 }
                 if (!userIds.isEmpty()) {
                     return refusal(409, u"AccountAttributeReferenceExist"_s, {{u"userIds"_s, userIds}});
                 }
                 return removal(demo.attributes, id);
             });
}

} // namespace hv::dev
