// The address hierarchy: prefectures, cities, towns and blocks, and the archive that holds every block.
#include <algorithm>

#include "block_rows.h"
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Registers the reads of the address levels. The four upper levels share one change-list handler,
// registered in a loop, and the two town levels can also be read page by page. Blocks are
// different: their change list joins stored records with rows generated on demand, so a large set
// need not be held as records. The sync URL points to the archive that the download routes serve.
void addAddressRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    // The change lists of the levels that are read whole.
    struct Level {
        QByteArrayView path;
        QString key;
        // A pointer to member, so the handler picks the collection out of state.data() when a
        // request comes, not at registration.
        ChangeTracked DemoData::*collection;
    };
    for (const Level &level : {Level{"/v1/prefectures/diff", u"prefectures"_s, &DemoData::prefectures},
                               Level{"/v1/cities/diff", u"cities"_s, &DemoData::cities},
                               Level{"/v1/town1s/diff", u"town1s"_s, &DemoData::town1s},
                               Level{"/v1/town2s/diff", u"town2s"_s, &DemoData::town2s}}) {
        // The key and the member pointer are copied into the handler, because the list that level
        // refers to is gone once the loop ends.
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
    // The stored blocks changed since updatedAt, then the generated changed blocks when they are newer.
    rest.add({"GET"}, "/v2/block1s/diff", [&state](const HttpRequestRecord &request, const PathParams &) {
        const DemoData &demo = state.data();
        const std::optional<ChangeTracked::Changes> changes = changesSince(request, demo.block1s);
        if (!changes) {
            return unreadableChangeTime();
        }
        const GeneratedBlockChanges &generated = demo.generatedBlockChanges;
        const std::optional<QString> updatedAt = queryValue(request, u"updatedAt");
        // No time, or an empty one, means everything is wanted. A time that cannot be read has
        // already been answered above.
        const std::optional<QDateTime> since =
            updatedAt && !updatedAt->isEmpty() ? parseChangeTime(*updatedAt) : std::nullopt;
        // The generated blocks share one change time, so they are sent all together or not at all.
        // With 500 of them changed at 10:00, a client asking since 09:00 gets 500 and one asking
        // since 10:00 gets none, as the comparison is strict.
        const qint64 generatedCount =
            generated.count > 0 && (!since || generated.changedAt > *since) ? generated.count : 0;
        const QList<QJsonObject> &stored = changes->records;
        // Takes in the generated change time even when those rows are left out of this reply. A
        // client that sends this time back as updatedAt is then not given the same generated rows
        // again.
        const QDateTime latest = generated.count > 0 ? std::max(changes->latest, generated.changedAt) : changes->latest;
        // Rows are numbered through both sources, stored ones first: with 3 stored records, index
        // 2 is the last of them and index 3 is generated row 0.
        return pagedRows(request, stored.size() + generatedCount,
                         [&stored, &generated](qint64 i) {
                             return i < stored.size()
                                        ? stored.at(i)
                                        : blockRecord(generatedBlockRow(i - stored.size(), generated.seed));
                         },
                         u"block1s"_s,
                         {{u"deletedIds"_s, changes->deletedIds}, {u"latestUpdatedAt"_s, changeTimeText(latest)}});
    });
    rest.add({"GET"}, "/v1/address/sync-url", [&state](const HttpRequestRecord &, const PathParams &) {
        // The path must stay the one the download handler accepts, including the file name it
        // compares with.
        return jsonReply({{u"urlList"_s, QJsonArray{QString(state.data().fileOrigin +
                                                            u"/heli/api/v1/files/block1s_archive.zip"_s)}}});
    });
}

} // namespace hv::dev
