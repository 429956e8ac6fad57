// The address hierarchy: prefectures, cities, towns and blocks, and the archive that holds every block.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

void addAddressRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    // The change lists of the levels that are read whole.
    struct Level {
        QByteArrayView path;
        QString key;
        ChangeTracked DemoData::*collection;
    };
    for (const Level &level : {Level{"/v1/prefectures/diff", u"prefectures"_s, &DemoData::prefectures},
                               Level{"/v1/cities/diff", u"cities"_s, &DemoData::cities},
                               Level{"/v1/town1s/diff", u"town1s"_s, &DemoData::town1s},
                               Level{"/v1/town2s/diff", u"town2s"_s, &DemoData::town2s}}) {
        rest.add({"GET"}, level.path,
                 [&state, key = level.key, collection = level.collection](const HttpRequestRecord &request,
                                                                          const PathParams &) {
                     return changeList(request, state.data().*collection, key);
                 });
    }
    rest.add({"GET"}, "/v1/town1s", [&state](const HttpRequestRecord &request, const PathParams &) {
        return paged(request, state.data().town1s.all(), u"town1s"_s);
    });
    rest.add({"GET"}, "/v1/town2s", [&state](const HttpRequestRecord &request, const PathParams &) {
        return paged(request, state.data().town2s.all(), u"town2s"_s);
    });
    rest.add({"GET"}, "/v2/block1s/diff", [&state](const HttpRequestRecord &request, const PathParams &) {
        const std::optional<ChangeTracked::Changes> changes = changesSince(request, state.data().block1s);
        if (!changes) {
            return unreadableChangeTime();
        }
        return paged(request, changes->records, u"block1s"_s,
                     {{u"deletedIds"_s, changes->deletedIds}, {u"latestUpdatedAt"_s, changeTimeText(changes->latest)}});
    });
    rest.add({"GET"}, "/v1/address/sync-url", [&state](const HttpRequestRecord &, const PathParams &) {
        return jsonReply({{u"urlList"_s, QJsonArray{QString(state.data().fileOrigin +
                                                            u"/heli/api/v1/files/block1s_archive.zip"_s)}}});
    });
}

} // namespace hv::dev
