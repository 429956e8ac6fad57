// Fire headquarters: by prefecture, and those of a base's rendezvous points.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Answers two lookups in the same reply shape. The first reads a ready table by prefecture code;
// the second has no table and collects the names from the rendezvous points of one base on each
// request.
void addFireHeadquartersRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/fireheadquarters", [&state](const HttpRequestRecord &request, const PathParams &) {
        const std::optional<QString> code = queryValue(request, u"prefectureCode");
        if (!code) {
            return badRequest(u"prefectureCode is required"_s);
        }
        const auto &byPrefecture = state.data().fireHeadquartersByPrefecture;
        const auto found = byPrefecture.find(*code);
        // A code without an entry gives an empty list; only a missing parameter is an error.
        return jsonReply({{u"fireHeadquartersList"_s,
                           QJsonArray::fromStringList(found == byPrefecture.end() ? QStringList() : found->second)}});
    });
    rest.add({"GET"}, "/v1/rendezvous-points/fireheadquarters",
             [&state](const HttpRequestRecord &request, const PathParams &) {
                 const DemoData &demo = state.data();
                 // A missing or non-numeric locationId becomes 0 here, so it is looked up like an
                 // unknown base instead of being refused.
                 const auto location =
                     demo.locations.find(queryValue(request, u"locationId").value_or(QString()).toLongLong());
                 if (!location) {
                     return jsonReply({{u"fireHeadquartersList"_s, QJsonArray{}}});
                 }
                 QJsonArray names;
                 for (const QJsonObject &point : demo.rendezvousPoints.all()) {
                     // Points are tied to the base by its name, not its id. Each headquarters is
                     // listed once, in the order first met: points with A, B, A give A, B.
                     if (point.value(u"locationName"_s) == location->value(u"locationName"_s) &&
                         !names.contains(point.value(u"fireHeadquarters"_s))) {
                         names.append(point.value(u"fireHeadquarters"_s));
                     }
                 }
                 return jsonReply({{u"fireHeadquartersList"_s, names}});
             });
}

} // namespace hv::dev
