// Rendezvous points: the change list, the search, single and bulk writes and the file uploads.
#include <algorithm>
#include <optional>

#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include "bulk_registration.h"
#include "bulk_zip_reader.h"
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// Used both for counting the pages and for cutting out the rows, so the two stay in agreement.
constexpr qint64 kSearchPageSize = 20;
// The server refuses a file of 10 MiB or more.
constexpr qsizetype kUploadLimit = 10 * 1024 * 1024;

// The filters are joined by "and", and one that is missing or empty lets each point through. The
// caller has already checked that page and sortType are numbers.
ReplyScript search(const DemoData &demo, const QJsonObject &body)
{
    // A filter that is missing or not a string reads as empty and matches. Otherwise the stored
    // text must contain the wanted text, with case counting.
    const auto contains = [&body](const QJsonObject &point, const QString &key) {
        const QString wanted = body.value(key).toString();
        return wanted.isEmpty() || point.value(key).toString().contains(wanted);
    };
    // Stored points carry the name of their base, not its id, because the write leaves locationId
    // out. The id is therefore turned into a name before comparing. An id that finds no base
    // leaves the name empty, which turns this filter off.
    QString baseName;
    if (const auto location = demo.locations.find(body.value(u"locationId"_s))) {
        baseName = location->value(u"locationName"_s).toString();
    }
    // A group narrows the search to the points of its member bases; an unknown group has none.
    std::optional<QSet<QString>> groupBases;
    // An unset optional and an empty set mean different things here. Without a numeric group id
    // the optional stays unset and nothing is filtered; with one it holds a set, and an empty set
    // lets no point through.
    if (const QJsonValue groupId = body.value(u"locationGroupId"_s); groupId.isDouble()) {
        groupBases.emplace();
        if (const auto group = demo.locationGroups.find(groupId)) {
            for (const QJsonValue &id : group->value(u"locationIds"_s).toArray()) {
                if (const auto location = demo.locations.find(id)) {
                    groupBases->insert(location->value(u"locationName"_s).toString());
                }
            }
        }
    }
    QList<QJsonObject> hits;
    for (const QJsonObject &point : demo.rendezvousPoints.all()) {
        if (contains(point, u"gpsNumber"_s) && contains(point, u"rendezvousPointName"_s) &&
            contains(point, u"address"_s) && contains(point, u"fireHeadquarters"_s) &&
            (baseName.isEmpty() || point.value(u"locationName"_s).toString() == baseName) &&
            (!groupBases || groupBases->contains(point.value(u"locationName"_s).toString()))) {
            hits.append(point);
        }
    }
    // Sort type 3 orders by GPS number ascending and 4 descending; other values keep the
    // collection's order. The numbers are compared as text. Descending swaps the operands instead
    // of negating the result, since a comparison that is true for equal items would break the
    // sort's contract. Being stable, the sort keeps points with equal numbers in their earlier
    // order.
    const int sortType = body.value(u"sortType"_s).toInt();
    if (sortType == 3 || sortType == 4) {
        std::stable_sort(hits.begin(), hits.end(), [sortType](const QJsonObject &a, const QJsonObject &b) {
            const QString x = a.value(u"gpsNumber"_s).toString();
            const QString y = b.value(u"gpsNumber"_s).toString();
            return sortType == 3 ? x < y : y < x;
        });
    }
    // No match has no page; a page beyond the last is answered as asked, without rows.
    const qint64 totalPages = (hits.size() + kSearchPageSize - 1) / kSearchPageSize;
    // Pages count from 1, and a lower number asked for is read as 1, which keeps the start index
    // below from going negative.
    const qint64 page = std::max<qint64>(body.value(u"page"_s).toInteger(), 1);
    QJsonArray slice;
    // With 45 hits there are (45 + 19) / 20 = 3 pages. Page 3 covers indexes 40 to 44, cut short
    // by the hit count, and page 4 would start at 60, so the loop does not run.
    for (qint64 i = (page - 1) * kSearchPageSize; i < std::min<qint64>(page * kSearchPageSize, hits.size()); ++i) {
        slice.append(hits.at(i));
    }
    return jsonReply({{u"page"_s, page}, {u"totalPages"_s, totalPages}, {u"rendezvousPoints"_s, slice}});
}

// A create or change, completed as the service does: the attachment ids become the uploads' entries, the DMS
// parts the decimal position, the codes the prefecture's and city's names, the base id its name and codes, and
// the date stays zone-less (an empty one is left out).
ReplyScript rpsWrite(DemoData &demo, const HttpRequestRecord &request)
{
    const Write rpsWrite = readWrite(request, demo.rendezvousPoints, {{u"rendezvousPointName"_s, QJsonValue::String}});
    if (rpsWrite.refused) {
        return *rpsWrite.refused;
    }
    const QJsonObject &body = rpsWrite.body;
    // An empty GPS number is not tested for duplicates, so several points may go without one.
    const QString gps = body.value(u"gpsNumber"_s).toString();
    if (!gps.isEmpty() && takenByAnother(demo.rendezvousPoints, u"gpsNumber"_s, gps, rpsWrite.id)) {
        return refusal(409, u"DuplicateGpsNumber"_s);
    }
    // A PATCH starts from the stored record, so members the body omits keep their values. A POST
    // normally finds nothing under its new id and starts with two empty attachment lists, so both
    // keys exist even when the body sends no ids.
    QJsonObject point =
        demo.rendezvousPoints.find(rpsWrite.id)
            .value_or(QJsonObject{{u"vicinityPhotoFiles"_s, QJsonArray{}}, {u"referenceFiles"_s, QJsonArray{}}});
    const std::pair<QString, QString> lists[] = {{u"vicinityPhotoFiles"_s, u"vicinityPhotoFileIds"_s},
                                                 {u"referenceFiles"_s, u"referenceFileIds"_s}};
    // A list whose ids key is absent stays as it was, while an empty id array clears it. The
    // point's current entries are passed along so that attachments it already has can be kept by
    // id. An unknown id returns before the put below, so a refused write changes nothing in the
    // collection.
    for (const auto &[key, idsKey] : lists) {
        if (!body.contains(idsKey)) {
            continue;
        }
        const std::optional<QJsonArray> entries = attachmentsOf(demo, point.value(key).toArray(), body.value(idsKey));
        if (!entries) {
            return badRequest(u"unknown file id in "_s + idsKey);
        }
        point.insert(key, *entries);
    }
    // The id lists and the base id belong to the request only: they are resolved into entries and
    // names, and are not stored themselves.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (!it.key().endsWith(u"FileIds"_s) && it.key() != u"locationId"_s) {
            point.insert(it.key(), it.value());
        }
    }
    // Set after the body's members are copied, so an id sent with a POST cannot replace the
    // assigned one.
    point.insert(u"rendezvousPointId"_s, rpsWrite.id);
    // When the body names no known base, the name and codes already on the point stay.
    if (const auto location = demo.locations.find(body.value(u"locationId"_s))) {
        for (const QString &key : {u"locationName"_s, u"managementCodeMajor"_s, u"managementCodeSub"_s}) {
            point.insert(key, location->value(key));
        }
    }
    // The positions and names are worked out from the merged point, not from the body, so they
    // also come out right when a PATCH leaves out the coordinates or codes. Running after the
    // copy, they replace any such values the client sent.
    point.insert(u"latitude"_s, decimalDegrees(point.value(u"latitudeDms"_s)));
    point.insert(u"longitude"_s, decimalDegrees(point.value(u"longitudeDms"_s)));
    const QJsonValue prefectureCode = point.value(u"prefectureCode"_s);
    const auto prefecture = prefectureCode.isString() ? demo.prefectures.find(prefectureCode) : std::nullopt;
    point.insert(u"prefectureName"_s, prefecture ? prefecture->value(u"prefectureName"_s) : QJsonValue::Null);
    const QJsonValue cityCode = point.value(u"cityCode"_s);
    const auto city = cityCode.isString() ? demo.cities.find(cityCode) : std::nullopt;
    point.insert(u"cityName"_s, city ? city->value(u"cityName"_s) : QJsonValue::Null);
    // toString gives an empty string for null and for other non-string values too, so those are
    // dropped along with an empty date.
    if (point.value(u"registeredAt"_s).toString().isEmpty()) {
        point.remove(u"registeredAt"_s);
    }
    demo.rendezvousPoints.put(point);
    return jsonReply(point);
}

// A bulk registration's refusal: every entry of its errors body carries a message, as the client's upload error
// record requires.
ReplyScript uploadRefusal(const QString &code)
{
    // The shared refusal() writes no message beside the code, so this body is built here, with the
    // code doubling as the message.
    const QJsonObject error{{u"code"_s, code}, {u"message"_s, code}};
    return ReplyScript::json(400, jsonBytes(QJsonObject{{u"errors"_s, QJsonArray{error}}}));
}

// With file set, a part counts only if it came with a file name, which tells an uploaded file from
// a plain form field of the same name.
bool hasPart(const HttpRequestRecord &request, QByteArrayView name, bool file)
{
    return std::any_of(request.parts.begin(), request.parts.end(),
                       [name, file](const FormPart &part) { return part.name == name && (!file || part.fileName); });
}

// The first matching part, or null. The pointer leads into request.parts, so it must not be used
// after the request is gone.
const FormPart *partOf(const HttpRequestRecord &request, QByteArrayView name, bool file)
{
    const auto part = std::find_if(request.parts.begin(), request.parts.end(), [name, file](const FormPart &part) {
        return part.name == name && (!file || part.fileName);
    });
    return part == request.parts.end() ? nullptr : &*part;
}

// One error entry covers the whole upload; the faulty rows travel together in its additionalInfo.
ReplyScript dataError(const QJsonArray &rows)
{
    const QJsonObject error{
        {u"code"_s, u"DataError"_s}, {u"message"_s, u"DataError"_s}, {u"additionalInfo"_s, dataErrorInfo(rows)}};
    return ReplyScript::json(400, jsonBytes(QJsonObject{{u"errors"_s, QJsonArray{error}}}));
}

// The first step: the archive read in memory (no entry is ever written to disk), its rows checked against the
// stored data, then the files its rows name kept as uploads; one result a data row, the ids in column order.
ReplyScript checkArchive(ServerState &state, const HttpRequestRecord &request)
{
    // The cheap checks on parts, user and size come first, so an archive that fails them is never
    // unpacked.
    const FormPart *zip = partOf(request, "rendezvousPointZip", true);
    const FormPart *user = partOf(request, "userId", false);
    if (!zip || !user) {
        return badRequest(u"a rendezvousPointZip part and userId are required"_s);
    }
    if (!state.tokenActsAs(request, QString::fromUtf8(user->body))) {
        return badRequest(u"userId is not the signed-in user"_s);
    }
    // A file of exactly the limit passes here, whereas the single upload refuses one that reaches
    // its own limit.
    if (zip->body.size() > state.settings().bulkUploadLimit) {
        return uploadRefusal(u"UploadFileTooLarge"_s);
    }
    const BulkZipContent content = readBulkZip(zip->body);
    if (!content.refusal.isEmpty()) {
        return uploadRefusal(content.refusal);
    }
    DemoData &demo = state.data();
    // The archive goes along with the rows so that the check can consult its files. It must run
    // before the loop below: that loop dereferences what findFile returns, so each name left by
    // then has to be in the archive. Refusing here also means that no upload has been kept yet.
    if (const QJsonArray faults = checkBulkRows(content.records, demo, &content); !faults.isEmpty()) {
        return dataError(faults);
    }
    QJsonArray results;
    // Record 0 is the header, so data starts at 1.
    for (qsizetype i = 1; i < content.records.size(); ++i) {
        const QStringList &cells = content.records.at(i);
        // Each pair holds a row's file names and the file type they are kept under, 1 for
        // reference files and 0 for photos. The position in this array is also the index into ids,
        // so the order here must match the keys written to the result.
        const std::pair<QStringList, int> kinds[] = {{bulkReferenceFiles(cells), 1}, {bulkPhotoFiles(cells), 0}};
        QJsonArray ids[2];
        for (int k = 0; k < 2; ++k) {
            for (const QString &name : kinds[k].first) {
                // Only the part after the last slash or backslash is kept as the file name: for
                // "photos/a/b.jpg" cut is 8 and the name is "b.jpg". Without a separator cut is
                // -1, so the whole name is taken.
                const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
                ids[k].append(keepUpload(demo, *content.findFile(name), name.mid(cut + 1), kinds[k].second));
            }
        }
        // Row numbers count from 1 with the header as row 1, so the first data row, i = 1, is
        // reported as 2. The second step expects the same numbering in fileInfoList.
        results.append(QJsonObject{
            {u"csvRowNumber"_s, i + 1}, {u"referenceFileIds"_s, ids[0]}, {u"vicinityPhotoFileIds"_s, ids[1]}});
    }
    return jsonReply({{u"uploadResults"_s, results}});
}

// The second step: the CSV read as the first step read it, each data row paired with its fileInfoList entry
// by csvRowNumber, and the points created with new ids and change times.
ReplyScript registerRows(ServerState &state, const HttpRequestRecord &request)
{
    const FormPart *csv = partOf(request, "rendezvousPointCsv", false);
    const FormPart *user = partOf(request, "userId", false);
    const FormPart *infoPart = partOf(request, "fileInfoList", false);
    // A missing part is parsed as empty bytes, which gives a null document. That is no array, so
    // the check below covers missing, malformed and wrongly shaped lists alike.
    const QJsonDocument info = QJsonDocument::fromJson(infoPart ? infoPart->body : QByteArray());
    if (!csv || !user || !info.isArray()) {
        return badRequest(u"rendezvousPointCsv, a fileInfoList array and userId are required"_s);
    }
    if (!state.tokenActsAs(request, QString::fromUtf8(user->body))) {
        return badRequest(u"userId is not the signed-in user"_s);
    }
    const QList<QStringList> records = readCsvRecords(csv->body);
    // A header alone is one record, so fewer than two means there is no data row.
    if (records.size() < 2) {
        return uploadRefusal(u"NoDataInCsv"_s);
    }
    DemoData &demo = state.data();
    // This request carries no archive, so the rows are checked without one; the files are checked
    // further down through their upload ids. The list is not const because that later pass adds
    // its own faults to it.
    QJsonArray faults = checkBulkRows(records, demo, nullptr);
    if (!faults.isEmpty()) {
        return dataError(faults);
    }
    // The entries are keyed by row number, so their order in the request does not matter. If two
    // share a number the later one replaces the earlier, and an entry without a number lands under
    // -1, which no row looks up.
    QHash<qint64, QJsonObject> files;
    for (const QJsonValue &entry : info.array()) {
        files.insert(entry.toObject().value(u"csvRowNumber"_s).toInteger(-1), entry.toObject());
    }
    QList<QJsonObject> points = bulkPoints(records, demo);
    // The points hold no header, so index 0 belongs to row 2, hence i + 2. This relies on
    // bulkPoints giving one point a data row, in the order of the CSV.
    for (qsizetype i = 0; i < points.size(); ++i) {
        const qsizetype line = i + 2;
        const auto entry = files.constFind(line);
        // The point is new and has no entries of its own, so an empty list is passed and each id
        // must belong to an upload still held. An id whose upload has since been dropped for space
        // makes the row faulty. An entry without the id array counts as having no files, not as a
        // fault.
        const std::optional<QJsonArray> references =
            entry == files.constEnd() ? std::nullopt : attachmentsOf(demo, {}, entry->value(u"referenceFileIds"_s));
        const std::optional<QJsonArray> photos =
            entry == files.constEnd() ? std::nullopt : attachmentsOf(demo, {}, entry->value(u"vicinityPhotoFileIds"_s));
        if (!references || !photos) {
            // The loop goes on after a fault, so one answer reports all the rows that lack usable
            // file information.
            faults.append(
                dataErrorRow(line, u"fileInfoList"_s, QString::number(line), u"行のファイル情報がありません"_s));
            continue;
        }
        points[i].insert(u"referenceFiles"_s, *references);
        points[i].insert(u"vicinityPhotoFiles"_s, *photos);
    }
    // Nothing has been stored up to this point, so a single bad row refuses the whole CSV and no
    // part of it is registered.
    if (!faults.isEmpty()) {
        return dataError(faults);
    }
    QJsonArray created;
    // Each point is put before the id for the next one is asked for.
    for (QJsonObject &point : points) {
        point.insert(u"rendezvousPointId"_s, demo.rendezvousPoints.nextId());
        demo.rendezvousPoints.put(point);
        created.append(point);
    }
    return jsonReply({{u"rendezvousPoints"_s, created}});
}

} // namespace

void addRendezvousPointRoutes(RouteTable &table, ServerState &state)
{
    RouteScope rest = table.under(kRestBase);
    rest.add({"GET"}, "/v1/rendezvous-points/diff", [&state](const HttpRequestRecord &request, const PathParams &) {
        return changeList(request, state.data().rendezvousPoints, u"rendezvousPoints"_s);
    });
    rest.add({"POST"}, "/v1/rendezvous-points/search", [&state](const HttpRequestRecord &request, const PathParams &) {
        const auto body = jsonBody(request);
        // Without this check a missing page or sort type would silently read as 0 in the search.
        // The filters are optional and are not checked.
        if (!body || !body->value(u"page"_s).isDouble() || !body->value(u"sortType"_s).isDouble()) {
            return badRequest(u"page and sortType are required"_s);
        }
        return search(state.data(), *body);
    });
    rest.add({"POST"}, "/v1/rendezvous-points/bulk-delete",
             [&state](const HttpRequestRecord &request, const PathParams &) {
                 const auto body = jsonBody(request);
                 if (!body || !body->value(u"ids"_s).isArray()) {
                     return badRequest(u"ids is required"_s);
                 }
                 // Each id is removed on its own and one failure does not stop the rest. The
                 // status is 200 even when all of them fail, so a client has to read the failure
                 // list.
                 QJsonArray success;
                 QJsonArray failure;
                 for (const QJsonValue &id : body->value(u"ids"_s).toArray()) {
                     (state.data().rendezvousPoints.remove(id) ? success : failure).append(id);
                 }
                 return jsonReply({{u"success"_s, success}, {u"failure"_s, failure}});
             });
    rest.add(
        {"POST"}, "/v1/rendezvous-points/file/upload", [&state](const HttpRequestRecord &request, const PathParams &) {
            // Both are iterators that may be at the end, so neither may be dereferenced before the
            // check below has passed.
            const auto type = std::find_if(request.parts.begin(), request.parts.end(),
                                           [](const FormPart &part) { return part.name == "fileType"; });
            const auto file = std::find_if(request.parts.begin(), request.parts.end(),
                                           [](const FormPart &part) { return part.name == "files"; });
            // hasPart finding a part named "files" is also what guarantees that the file iterator
            // is valid. The type is compared byte for byte, so "01" or an empty value is refused
            // and the later toInt cannot fail.
            if (!hasPart(request, "files", true) || type == request.parts.end() ||
                !QList<QByteArray>{"0", "1", "2", "3"}.contains(type->body)) {
                return badRequest(u"a files part and a fileType of 0 to 3 are required"_s);
            }
            // The comparison includes the limit itself: 10485760 bytes are refused and one byte
            // less is accepted.
            if (file->body.size() >= kUploadLimit) {
                return refusal(400, u"UploadFileTooLarge"_s);
            }
            // One part is kept for each request, so fileIds holds exactly one id. A later write
            // names this id in one of its FileIds lists to attach the file.
            const QString id = keepUpload(state.data(), file->body,
                                          QString::fromUtf8(file->fileName.value_or(QByteArray())), type->body.toInt());
            // The kind of file is echoed as a number beside the ids, as the client's reply record reads it.
            return jsonReply({{u"fileType"_s, type->body.toInt()}, {u"fileIds"_s, QJsonArray{id}}});
        });
    // The first of two requests: it keeps the archive's files and answers with their ids by row.
    // The client then sends the CSV to the route below with those ids in fileInfoList, and only
    // that second request creates points.
    rest.add({"POST"}, "/v1/rendezvous-points/file/bulk-upload",
             [&state](const HttpRequestRecord &request, const PathParams &) { return checkArchive(state, request); });
    rest.add({"POST"}, "/v1/rendezvous-points/bulk-upload",
             [&state](const HttpRequestRecord &request, const PathParams &) { return registerRows(state, request); });
    rest.add(
        {"POST", "PATCH"}, "/v1/rendezvous-points",
        [&state](const HttpRequestRecord &request, const PathParams &) { return rpsWrite(state.data(), request); });
    rest.add({"DELETE"}, "/v1/rendezvous-points/{id:int}", [&state](const HttpRequestRecord &, const PathParams &path) {
        return removal(state.data().rendezvousPoints, path.number("id"));
    });
}

} // namespace hv::dev
