// Bases.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// What the service adds to a stored base: the prefecture's name from its code and the decimal position
// from the two coordinate objects, so the lists show them as for the demo bases.
void fillDerivedFields(QJsonObject &location, DemoData &demo)
{
    // A code that is not a string, including a missing one, skips the lookup. That case and an
    // unknown code both end in a null name, so the key is present either way.
    const QJsonValue code = location.value(u"prefectureCode"_s);
    const auto prefecture = code.isString() ? demo.prefectures.find(code) : std::nullopt;
    location.insert(u"prefectureName"_s, prefecture ? prefecture->value(u"prefectureName"_s) : QJsonValue::Null);
    location.insert(u"latitude"_s, decimalDegrees(location.value(u"latitudeDms"_s)));
    location.insert(u"longitude"_s, decimalDegrees(location.value(u"longitudeDms"_s)));
}

} // namespace

void addLocationRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/locations/diff", [&state](const HttpRequestRecord &request, const PathParams &) {
        return changeList(request, state.data().locations, u"locations"_s);
    });
    rest.add({"GET"}, "/v1/locations", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        if (const auto id = queryValue(request, u"locationId")) {
            // The text is turned into a number first, so "07" finds base 7, and text that is no
            // number reads as 0. No match answers with an empty list, not with NotFound.
            const auto location = demo.locations.find(id->toLongLong());
            return jsonReply({{u"locations"_s, location ? QJsonArray{*location} : QJsonArray{}}});
        }
        return jsonReply({{u"locations"_s, arrayOf(demo.locations.all())}});
    });
    rest.add({"POST", "PATCH"}, "/v1/locations", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        // The name is the one member checked here. Whatever else the body holds goes into the
        // record as sent.
        const Write write = readWrite(request, demo.locations, {{u"locationName"_s, QJsonValue::String}});
        if (write.refused) {
            return *write.refused;
        }
        if (takenByAnother(demo.locations, u"locationName"_s, write.body.value(u"locationName"_s), write.id)) {
            return refusal(409, u"LocationNameAlreadyInUse"_s);
        }
        // The record starts as a copy of the body and nothing is merged in from the stored base,
        // unlike the rendezvous point write, which starts from the stored record.
        QJsonObject location = write.body;
        // The id and the derived fields are set after the copy, so they replace values of the same
        // names in the body. On POST this puts the newly assigned id over one the client sent.
        location.insert(u"locationId"_s, write.id);
        fillDerivedFields(location, demo);
        demo.locations.put(location);
        return jsonReply(location);
    });
    // Refused while an attribute names the base, or when a group would be left without bases.
    rest.add({"DELETE"}, "/v1/locations/{id:int}", [&state](const HttpRequestRecord &, const PathParams &path) {
        DemoData &demo = state.data();
        const qint64 id = path.number("id");
        // The first attribute found ends the search, so the refusal names one attribute even when
        // several use the base.
        for (const QJsonObject &attribute : demo.attributes.all()) {
            if (attribute.value(u"locationId"_s).toInteger() == id) {
                return refusal(409, u"AccountAttributeReferenceExist"_s,
                               {{u"accoutAttributeName"_s, attribute.value(u"accountAttributeName"_s)}});
            }
        }
        QJsonArray emptied;
        // Only a group whose single member is this base blocks the delete: with id 7, a group of
        // [7] does and one of [7, 9] does not. The names are collected before refusing, so the
        // answer lists all such groups together.
        for (const QJsonObject &group : demo.locationGroups.all()) {
            const QJsonArray ids = group.value(u"locationIds"_s).toArray();
            if (ids.size() == 1 && ids.at(0).toInteger() == id) {
                emptied.append(group.value(u"locationGroupName"_s));
            }
        }
        if (!emptied.isEmpty()) {
            return refusal(409, u"InsufficientNumberOfLocations"_s, {{u"locationGroups"_s, emptied}});
        }
        // Both reference checks must come before this, because the removal itself looks at neither
        // attributes nor groups.
        return removal(demo.locations, id);
    });
}

} // namespace hv::dev
