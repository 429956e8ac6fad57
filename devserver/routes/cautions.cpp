// Cautions: points to keep clear of, written in degrees, minutes and seconds.
#include <algorithm>
#include <optional>
#include <utility>

#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Serves the change list, writing and deletion of cautions. A write edits a copy of the stored
// caution and puts it back at the end, so a refusal on the way leaves the collection untouched.
// Attachments are sent as lists of file ids but stored and returned as entries under other keys.
void addCautionRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/cautions/diff", [&state](const HttpRequestRecord &request, const PathParams &) {
        return changeList(request, state.data().cautions, u"cautions"_s);
    });
    rest.add({"POST", "PATCH"}, "/v1/cautions", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const Write write = readWrite(request, demo.cautions, {{u"cautionName"_s, QJsonValue::String}});
        if (write.refused) {
            return *write.refused;
        }
        // Starting from the stored record keeps attachment lists the request does not mention. A
        // new caution starts with two empty lists, so both keys are present.
        QJsonObject caution = demo.cautions.find(write.id).value_or(
            QJsonObject{{u"cautionVicinityPhotoFiles"_s, QJsonArray{}}, {u"cautionReferenceFiles"_s, QJsonArray{}}});
        caution.insert(u"cautionId"_s, write.id);
        const std::pair<QString, QString> lists[] = {{u"cautionVicinityPhotoFiles"_s, u"cautionVicinityPhotoFileIds"_s},
                                                     {u"cautionReferenceFiles"_s, u"cautionReferenceFileIds"_s}};
        for (const auto &[key, idsKey] : lists) {
            // A missing key leaves the list alone, whereas one that is present sets it, with the
            // current entries handed over as well.
            if (!write.body.contains(idsKey)) {
                continue;
            }
            const std::optional<QJsonArray> entries =
                attachmentsOf(demo, caution.value(key).toArray(), write.body.value(idsKey));
            if (!entries) {
                return badRequest(u"unknown file id in "_s + idsKey);
            }
            caution.insert(key, *entries);
        }
        // Unlike the lists, these four are taken from the body even when it lacks them. Inserting
        // an undefined value removes the key, so a PATCH has to send all four to keep them.
        for (const QString &key : {u"cautionName"_s, u"remarks"_s, u"latitudeDms"_s, u"longitudeDms"_s}) {
            caution.insert(key, write.body.value(key));
        }
        // Derived from the texts just stored, so both forms agree; decimal values in the body are
        // not read.
        caution.insert(u"latitude"_s, decimalDegrees(write.body.value(u"latitudeDms"_s)));
        caution.insert(u"longitude"_s, decimalDegrees(write.body.value(u"longitudeDms"_s)));
        demo.cautions.put(caution);
        return jsonReply(caution);
    });
    rest.add({"DELETE"}, "/v1/cautions/{id:int}", [&state](const HttpRequestRecord &, const PathParams &path) {
        return removal(state.data().cautions, path.number("id"));
    });
}

} // namespace hv::dev
