// Flight memos.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// The memo's day travels as UTC midnight of the calendar date the client wrote.
QJsonObject shaped(const QJsonObject &stored)
{
    // Works on a copy, so the stored memo keeps its bare date: "2024-05-01" goes out as
    // "2024-05-01 00:00:00.000Z".
    QJsonObject memo = stored;
    memo.insert(u"takeoffDate"_s, QString(stored.value(u"takeoffDate"_s).toString() + u" 00:00:00.000Z"_s));
    return memo;
}

} // namespace

// Serves the change list, writing and deletion of flight memos. The stored memo holds a plain
// calendar date, and both the change list and the write reply pass it through shaped, so clients
// see one form. A write is checked in full before it is stored.
void addFlightMemoRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/flight-memos/diff", [&state](const HttpRequestRecord &request, const PathParams &) {
        return changeList(request, state.data().flightMemos, u"flightMemos"_s, shaped);
    });
    rest.add({"POST", "PATCH"}, "/v1/flight-memos", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const auto body = jsonBody(request);
        // Kept as the calendar date written: converting a zone-less midnight to UTC would move it a day
        // back east of Greenwich.
        const QString written = body ? body->value(u"takeoffDate"_s).toString() : QString();
        // The first ten characters are the date, so "2024-05-01T00:00:00+09:00" is kept as
        // 2024-05-01 whatever its zone. Without a readable body the text is empty and the date
        // invalid.
        const QDate date = QDate::fromString(written.left(10), Qt::ISODate);
        if (!body || !date.isValid() || !body->value(u"location"_s).isObject()) {
            return badRequest(u"takeoffDate and location are required"_s);
        }
        // A POST takes the next id whatever the body holds. On a PATCH, a missing key reads as
        // undefined, which is not null, and goes into the lookup below as it is.
        const QJsonValue id = request.method == "POST" || body->value(u"flightMemoId"_s).isNull()
                                  ? QJsonValue(demo.flightMemos.nextId())
                                  : body->value(u"flightMemoId"_s);
        if (request.method == "PATCH" && !demo.flightMemos.find(id)) {
            return notFound();
        }
        // Remarks that are missing become an empty text and missing destinations an empty array.
        // The same holds for a PATCH, as nothing is copied from the earlier memo.
        const QJsonObject stored{{u"flightMemoId"_s, id},
                                 {u"location"_s, body->value(u"location"_s)},
                                 {u"takeoffDate"_s, date.toString(Qt::ISODate)},
                                 {u"remarks"_s, body->value(u"remarks"_s).toString()},
                                 {u"destinations"_s, body->value(u"destinations"_s).toArray()}};
        demo.flightMemos.put(stored);
        return jsonReply(shaped(stored));
    });
    rest.add({"DELETE"}, "/v1/flight-memos", [&state](const HttpRequestRecord &request, const PathParams &) {
        // The results of the removals are not looked at, so the reply is the same for ids that are
        // unknown or already deleted.
        for (const QString &id : queryValues(request, u"flightMemoIds")) {
            state.data().flightMemos.remove(id.toLongLong());
        }
        return emptyReply();
    });
}

} // namespace hv::dev
