/*
 * Turns requests into checked values and results into reply scripts for the route handlers. A
 * handler typically reads its input through jsonBody, queryValue or readWrite, returns the refusal
 * if there is one, and otherwise answers through jsonReply, changeList or a paging helper.
 * Failures travel as empty optionals or as a ready refusal, so a handler must test them before
 * using the value. Uploads form a second path: keepUpload stores bytes in the demo data under a
 * new id, and attachmentsOf later turns such ids into the entries a record holds.
 */
#include "routes/route_helpers.h"

#include <algorithm>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace hv::dev {

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ReplyScript jsonReply(const QJsonObject &object)
{
    return ReplyScript::json(200, jsonBytes(object));
}

ReplyScript emptyReply()
{
    return ReplyScript::json(200, {});
}

// The additionalInfo key is written only when there is something in it, so a plain refusal carries
// just its code.
ReplyScript refusal(int status, const QString &code, const QJsonObject &additionalInfo)
{
    QJsonObject error{{u"code"_s, code}};
    if (!additionalInfo.isEmpty()) {
        error.insert(u"additionalInfo"_s, additionalInfo);
    }
    return ReplyScript::json(status, jsonBytes(QJsonObject{{u"errors"_s, QJsonArray{error}}}));
}

// The text goes inside additionalInfo, not beside the code.
ReplyScript badRequest(const QString &what)
{
    return refusal(400, u"BadRequest"_s, {{u"message"_s, what}});
}

ReplyScript notFound()
{
    return refusal(404, u"NotFound"_s);
}

ReplyScript removal(ChangeTracked &collection, const QJsonValue &id)
{
    return collection.remove(id) ? emptyReply() : notFound();
}

Write readWrite(const HttpRequestRecord &request, const ChangeTracked &collection,
                std::initializer_list<std::pair<QString, QJsonValue::Type>> required)
{
    const std::optional<QJsonObject> body = jsonBody(request);
    QStringList names;
    // The && below stops at the first false, so the body is never dereferenced when there is none.
    // A missing member has type Undefined and therefore fails the comparison, as does a null where
    // a string is asked for.
    bool complete = body.has_value();
    // The names are gathered even after a check has failed, so the message lists all the required
    // members and not just the missing one.
    for (const auto &[name, type] : required) {
        names.append(name);
        complete = complete && body->value(name).type() == type;
    }
    if (!complete) {
        return {.refused =
                    badRequest(names.join(u" and "_s) + (names.size() == 1 ? u" is required"_s : u" are required"_s))};
    }
    // An id in a POST body is ignored. The new id is only read here and the collection stays
    // unchanged until the caller puts the record.
    const QJsonValue id = request.method == "POST" ? QJsonValue(collection.nextId()) : body->value(collection.idKey());
    if (request.method == "PATCH" && !collection.find(id)) {
        return {.refused = notFound()};
    }
    return {.body = *body, .id = id};
}

// Values are compared strictly, so text must match in case as well. Two missing values also count
// as equal, so callers make sure first that there is a value to compare: names are required by
// readWrite, and an empty GPS number skips the call.
bool takenByAnother(const ChangeTracked &collection, const QString &key, const QJsonValue &value, const QJsonValue &id)
{
    const QList<QJsonObject> records = collection.all();
    return std::any_of(records.begin(), records.end(), [&](const QJsonObject &other) {
        return other.value(key) == value && other.value(collection.idKey()).toInteger() != id.toInteger();
    });
}

std::optional<QString> queryValue(const HttpRequestRecord &request, QStringView name)
{
    const QStringList values = queryValues(request, name);
    return values.isEmpty() ? std::nullopt : std::optional(values.first());
}

QStringList queryValues(const HttpRequestRecord &request, QStringView name)
{
    QStringList values;
    for (const auto &[key, value] : request.queryItems()) {
        if (key == name) {
            values.append(value);
        }
    }
    return values;
}

QString formValue(const HttpRequestRecord &request, QStringView name)
{
    for (const auto &[key, value] : request.formItems()) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

std::optional<QJsonObject> jsonBody(const HttpRequestRecord &request)
{
    // A parse error gives a null document, so malformed and empty bodies end up as none, just as
    // an array does.
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    return document.isObject() ? std::optional(document.object()) : std::nullopt;
}

QJsonArray arrayOf(const QList<QJsonObject> &records)
{
    QJsonArray array;
    for (const QJsonObject &record : records) {
        array.append(record);
    }
    return array;
}

std::optional<ChangeTracked::Changes> changesSince(const HttpRequestRecord &request, const ChangeTracked &collection)
{
    const std::optional<QString> updatedAt = queryValue(request, u"updatedAt");
    // Two kinds of "none" meet here. An unset since is passed on and asks for everything, while an
    // empty return value means that the time was given but could not be read.
    std::optional<QDateTime> since;
    if (updatedAt && !updatedAt->isEmpty()) {
        since = parseChangeTime(*updatedAt);
        if (!since) {
            return std::nullopt;
        }
    }
    return collection.changedSince(since);
}

ReplyScript unreadableChangeTime()
{
    return badRequest(u"updatedAt cannot be read"_s);
}

ReplyScript changeList(const HttpRequestRecord &request, const ChangeTracked &collection, const QString &pluralKey,
                       const std::function<QJsonObject(const QJsonObject &)> &shape)
{
    const std::optional<ChangeTracked::Changes> changes = changesSince(request, collection);
    if (!changes) {
        return unreadableChangeTime();
    }
    QJsonArray records;
    // An empty std::function tests false, so without a shape the records go out as stored.
    for (const QJsonObject &record : changes->records) {
        records.append(shape ? shape(record) : record);
    }
    return jsonReply({{pluralKey, records},
                      {u"deletedIds"_s, changes->deletedIds},
                      {u"latestUpdatedAt"_s, changeTimeText(changes->latest)}});
}

ReplyScript paged(const HttpRequestRecord &request, const QList<QJsonObject> &records, const QString &pluralKey,
                  QJsonObject extra)
{
    // The lambda refers to the caller's list without copying it, which holds because pagedRows
    // makes its rows before it returns.
    return pagedRows(
        request, records.size(), [&records](qint64 i) { return records.at(i); }, pluralKey, std::move(extra));
}

ReplyScript pagedRows(const HttpRequestRecord &request, qint64 total, const std::function<QJsonObject(qint64)> &record,
                      const QString &pluralKey, QJsonObject extra)
{
    bool pageOk = false;
    bool limitOk = false;
    // A missing parameter becomes an empty string, which toLongLong rejects, so one check covers
    // missing, non-numeric and non-positive values.
    const qint64 page = queryValue(request, u"page").value_or(QString()).toLongLong(&pageOk);
    const qint64 limit = queryValue(request, u"limit").value_or(QString()).toLongLong(&limitOk);
    if (!pageOk || !limitOk || page < 1 || limit < 1) {
        return badRequest(u"page and limit must be positive"_s);
    }
    // With page 3, limit 10 and 25 records, first is 20 and the rows are 20 to 24. Since 30 is not
    // below 25, nextPage is null; for page 2 the test is 20 < 25 and nextPage is 3.
    const qint64 first = (page - 1) * limit;
    QJsonArray slice;
    for (qint64 i = first; i < std::min<qint64>(first + limit, total); ++i) {
        slice.append(record(i));
    }
    // Written after the caller's extra members, so the list and the page numbers win if a key
    // occurs twice.
    extra.insert(pluralKey, slice);
    extra.insert(u"page"_s, page);
    extra.insert(u"nextPage"_s, first + limit < total ? QJsonValue(page + 1) : QJsonValue(QJsonValue::Null));
    return jsonReply(extra);
}

QJsonValue decimalDegrees(const QJsonValue &dms)
{
    // Anything but an object reads as an empty one, so null or a missing value also ends in null
    // below.
    const QJsonObject parts = dms.toObject();
    const QJsonValue degree = parts.value(u"degree"_s);
    const QJsonValue minute = parts.value(u"minute"_s);
    const QJsonValue second = parts.value(u"second"_s);
    if (!degree.isDouble() || !minute.isDouble() || !second.isDouble()) {
        return QJsonValue::Null;
    }
    // 35 degrees, 30 minutes and 36 seconds give 35 + 0.5 + 0.01 = 35.51.
    return degree.toDouble() + minute.toDouble() / 60 + second.toDouble() / 3600;
}

QString keepUpload(DemoData &demo, const QByteArray &bytes, const QString &fileName, int fileType)
{
    // The counter only goes up here, so the id of a dropped upload is not handed out again.
    const QString id = u"up-%1"_s.arg(++demo.lastUploadId);
    // The map, the order list and the byte total describe the same uploads and must change
    // together. The loop below dereferences its lookup unchecked, so each id in the order list has
    // to be in the map.
    demo.uploads[id] = {bytes, fileName, fileType};
    demo.uploadOrder.append(id);
    demo.uploadedBytes += bytes.size();
    // The new file is already counted, so older ones give way to it. One file larger than the
    // whole budget empties the list, itself included, and the returned id then finds no upload.
    while (demo.uploadedBytes > DemoData::kUploadBudget && !demo.uploadOrder.isEmpty()) {
        const auto oldest = demo.uploads.find(demo.uploadOrder.takeFirst());
        demo.uploadedBytes -= oldest->second.bytes.size();
        demo.uploads.erase(oldest);
    }
    return id;
}

std::optional<QJsonArray> attachmentsOf(const DemoData &demo, const QJsonArray &own, const QJsonValue &ids)
{
    QJsonArray entries;
    for (const QJsonValue &id : ids.toArray()) {
        const QString fileId = id.toString();
        // The record's own entries are searched before the uploads, so an attachment can be kept
        // after its upload has been dropped.
        const auto kept = std::find_if(own.begin(), own.end(), [&fileId](const QJsonValue &entry) {
            return entry.toObject().value(u"fileId"_s).toString() == fileId;
        });
        if (kept != own.end()) {
            entries.append(*kept);
            continue;
        }
        const auto upload = demo.uploads.find(fileId);
        if (upload == demo.uploads.end()) {
            return std::nullopt;
        }
        // The suffix is what follows the last dot, in lower case: "Map.PDF" gives "pdf". The
        // address is built from the file id and this suffix, so the uploaded name appears only in
        // fileName.
        const QString extension = QFileInfo(upload->second.fileName).suffix().toLower();
        entries.append(
            QJsonObject{{u"fileId"_s, fileId},
                        {u"fileName"_s, upload->second.fileName},
                        {u"url"_s, u"%1/heli/api/v1/files/%2.%3"_s.arg(demo.fileOrigin, fileId, extension)}});
    }
    return entries;
}

} // namespace hv::dev
