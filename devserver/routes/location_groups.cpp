// Groups of bases: which rendezvous points an attribute shows and which CS data it manages.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// The names of the attributes that use a group in the roles asked about, as a refusal lists them.
QJsonArray attributesUsing(const DemoData &demo, qint64 groupId, bool display, bool management)
{
    // The two tests are joined by "or", so an attribute that uses the group in both roles is still
    // listed once. A role whose flag is false is not looked at, and with both flags false the list
    // stays empty.
    QJsonArray names;
    for (const QJsonObject &attribute : demo.attributes.all()) {
        if ((display && attribute.value(u"rendezvousPointDisplayGroupId"_s).toInteger() == groupId) ||
            (management && attribute.value(u"csManagementGroupId"_s).toInteger() == groupId)) {
            names.append(attribute.value(u"accountAttributeName"_s));
        }
    }
    return names;
}

} // namespace

// The handlers keep a reference to state and run later, when requests arrive, so state must
// outlive the table.
void addLocationGroupRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/location-groups/diff", [&state](const HttpRequestRecord &request, const PathParams &) {
        const DemoData &demo = state.data();
        return changeList(request, demo.locationGroups, u"locationGroups"_s,
                          [&demo](const QJsonObject &stored) { return demo.groupJson(stored); });
    });
    rest.add({"GET"}, "/v1/location-groups", [&state](const HttpRequestRecord &request, const PathParams &) {
        const DemoData &demo = state.data();
        QJsonArray groups;
        const std::optional<QString> id = queryValue(request, u"locationGroupId");
        for (const QJsonObject &group : demo.locationGroups.all()) {
            // The id is compared as text, so "7" finds group 7 but "07" finds nothing. An unknown
            // or non-numeric id gives an empty list with status 200, not a refusal.
            if (!id || QString::number(group.value(u"locationGroupId"_s).toInteger()) == *id) {
                groups.append(demo.groupJson(group));
            }
        }
        return jsonReply({{u"locationGroups"_s, groups}});
    });
    rest.add({"POST", "PATCH"}, "/v1/location-groups", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        // Only the name and the id array are required and type-checked. The two role flags may be
        // missing, and toBool then reads them as false.
        const Write write =
            readWrite(request, demo.locationGroups,
                      {{u"locationGroupName"_s, QJsonValue::String}, {u"locationIds"_s, QJsonValue::Array}});
        if (write.refused) {
            return *write.refused;
        }
        const QJsonObject &body = write.body;
        const QJsonValue &id = write.id;
        // The group's own id is left out of the comparison, so a PATCH that keeps its name passes.
        if (takenByAnother(demo.locationGroups, u"locationGroupName"_s, body.value(u"locationGroupName"_s), id)) {
            return refusal(409, u"LocationGroupNameAlreadyInUse"_s);
        }
        // Taking a role away from a group that attributes use in that role is refused.
        if (request.method == "PATCH") {
            // The flags are negated because the roles to check are those the body does not claim.
            // With display true and management false the call asks about management only. A PATCH
            // that omits a flag counts as taking that role away.
            const QJsonArray names =
                attributesUsing(demo, id.toInteger(), !body.value(u"isRendezvousPointDisplayGroup"_s).toBool(),
                                !body.value(u"isCsManagementGroup"_s).toBool());
            if (!names.isEmpty()) {
                return refusal(409, u"LocationGroupReferenceExist"_s, {{u"accoutAttributeNames"_s, names}});
            }
        }
        // The record is built from the body alone and takes nothing from the stored group. A flag
        // the body lacks is Undefined, which QJsonObject does not store, so its key is left out.
        const QJsonObject stored{{u"locationGroupId"_s, id},
                                 {u"locationGroupName"_s, body.value(u"locationGroupName"_s)},
                                 {u"isRendezvousPointDisplayGroup"_s, body.value(u"isRendezvousPointDisplayGroup"_s)},
                                 {u"isCsManagementGroup"_s, body.value(u"isCsManagementGroup"_s)},
                                 {u"locationIds"_s, body.value(u"locationIds"_s)}};
        demo.locationGroups.put(stored);
        return jsonReply(stored);
    });
    rest.add({"DELETE"}, "/v1/location-groups/{id:int}", [&state](const HttpRequestRecord &, const PathParams &path) {
        DemoData &demo = state.data();
        const qint64 id = path.number("id");
        // A delete ends both roles at once, so an attribute using the group in either of them
        // blocks it.
        const QJsonArray names = attributesUsing(demo, id, true, true);
        if (!names.isEmpty()) {
            return refusal(409, u"LocationGroupReferenceExist"_s, {{u"accoutAttributeNames"_s, names}});
        }
        return removal(demo.locationGroups, id);
    });
}

} // namespace hv::dev
