/*
 * Applies edits sent as JSON to the demo data and reports the ids they touched. applyDemoChanges
 * runs the operations in order, and applyOne finds the handler by kind and op through two tables.
 * The put handlers and deleteAttachments build their results in a Pending and call store when
 * every entry has passed; deleteRecords checks its ids in a first pass, and generateBlocks checks
 * its arguments before the first block. A refused operation therefore changes no record, while the
 * operations before it in the same body stay applied.
 */
#include "demo_changes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "attachment_generator.h"
#include "block_rows.h"
#include "demo_data.h"
#include "rendezvous_point_generator.h"
#include "routes/route_helpers.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// The largest count one generate operation accepts.
constexpr qint64 kMostGeneratedBlocks = 1000000;
constexpr int kPrefectureCount = 47;
// Mixed into the hash of generated blocks, so they do not sit where the archive's generated rows do.
constexpr quint64 kGeneratedBlockSalt = 0x6B1A3C5DULL;

// A kind of record, under the plural key of its change list.
struct RecordKind {
    // Matched exactly against an operation's "kind".
    QStringView name;
    // A pointer to member, so the constant table can name a collection without a DemoData;
    // handlers resolve it with data.*.
    ChangeTracked DemoData::*collection;
    bool numericId; // else a non-empty code
};

// A row here is enough for put and delete to work on a collection. Extra shaping, such as file
// lists or dates, is chosen in shapeRecord by collection.
constexpr RecordKind kRecordKinds[] = {
    {u"rendezvousPoints", &DemoData::rendezvousPoints, true},
    {u"cautions", &DemoData::cautions, true},
    {u"locations", &DemoData::locations, true},
    {u"locationGroups", &DemoData::locationGroups, true},
    {u"flightMemos", &DemoData::flightMemos, true},
    {u"prefectures", &DemoData::prefectures, false},
    {u"cities", &DemoData::cities, false},
    {u"town1s", &DemoData::town1s, false},
    {u"town2s", &DemoData::town2s, false},
    {u"block1s", &DemoData::block1s, false},
};

// One file list of an owner kind, changed one file at a time.
struct AttachmentKind {
    QStringView name;
    ChangeTracked DemoData::*owners;
    QStringView listKey;
};

// Photos and reference files of one owner kind share its collection and differ in the list key.
constexpr AttachmentKind kAttachmentKinds[] = {
    {u"rendezvousPointImages", &DemoData::rendezvousPoints, u"vicinityPhotoFiles"},
    {u"rendezvousPointFiles", &DemoData::rendezvousPoints, u"referenceFiles"},
    {u"cautionImages", &DemoData::cautions, u"cautionVicinityPhotoFiles"},
    {u"cautionFiles", &DemoData::cautions, u"cautionReferenceFiles"},
};

// The file lists a record of the collection carries.
QStringList fileListKeys(const DemoData &data, const ChangeTracked &collection)
{
    // Compares addresses, so the argument must be the member of this very data; a copy would be
    // taken for a collection without file lists.
    if (&collection == &data.rendezvousPoints) {
        return {u"vicinityPhotoFiles"_s, u"referenceFiles"_s};
    }
    if (&collection == &data.cautions) {
        return {u"cautionVicinityPhotoFiles"_s, u"cautionReferenceFiles"_s};
    }
    return {};
}

// What one operation did: the ids it wrote, or why it was left out.
struct Outcome {
    QJsonArray ids{};
    QString error{};
};

// The reason must not be empty, because applyDemoChanges recognises a refusal by its non-empty
// error.
Outcome refused(const QString &why)
{
    return {.error = why};
}

// The records and file bytes of one operation, checked whole before any of it is stored.
struct Pending {
    // The map sorts by text, which would put 10 before 2; order keeps the sequence of the request
    // instead.
    std::map<QString, QJsonObject> records; // by id as text
    QList<QString> order;                   // of first mention, the order they are stored in
    // By file name in the form <fileId>.<extension>, the last part of a URL built by prepareFile.
    std::map<QString, QByteArray> bodies;

    // A key mentioned again gets the newer record but keeps its first place, so it is stored once.
    void keep(const QString &key, const QJsonObject &record)
    {
        if (!records.contains(key)) {
            order.append(key);
        }
        records[key] = record;
    }
};

// Writes a number as plain digits, so an id gives the same key each time it is mentioned.
QString idText(const QJsonValue &id)
{
    return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
}

// Accepts 0 and 3.0; refuses 2.5, -1 and the text "3".
bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && std::floor(value.toDouble()) == value.toDouble() && value.toDouble() >= 0;
}

// A file entry as records list it: the url filled in from fileId and the extension of fileName when not given,
// bytes given as base64 kept for the download route. Empty error when it reads.
QString prepareFile(const DemoData &data, QJsonObject &file, Pending &pending)
{
    // \z matches at the very end only, where $ would let a trailing line break through. Both parts
    // go into the URL path and the key of the stored bytes.
    static const QRegularExpression fileIdPattern(u"^[A-Za-z0-9_-]{1,64}\\z"_s);
    static const QRegularExpression extensionPattern(u"^[A-Za-z]{3,4}\\z"_s);
    const QString fileId = file.value(u"fileId"_s).toString();
    if (!fileIdPattern.match(fileId).hasMatch()) {
        return u"fileId must be 1 to 64 of A-Z, a-z, 0-9, _ and -: "_s + fileId;
    }
    const QString fileName = file.value(u"fileName"_s).toString();
    // The part after the last dot: map.v2.pdf gives pdf.
    const QString extension = fileName.contains(u'.') ? fileName.section(u'.', -1) : QString();
    // Taken out of the entry, so the bytes do not end up in the record itself.
    const QJsonValue base64 = file.take(u"base64"_s);
    std::optional<QByteArray> bytes;
    if (!base64.isUndefined()) {
        auto decoded =
            QByteArray::fromBase64Encoding(base64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // A base64 member that is present but no string, null included, is refused instead of
        // being treated as absent.
        if (!base64.isString() || !decoded) {
            return u"base64 of "_s + fileId + u" cannot be read"_s;
        }
        bytes = *std::move(decoded);
    }
    // The extension matters when the URL has to be built or bytes have to be filed under a name.
    // An entry that brings its own URL and no bytes passes without this check.
    if (!file.contains(u"url"_s) || bytes) {
        if (!extensionPattern.match(extension).hasMatch()) {
            return u"fileName of "_s + fileId + u" needs an extension of 3 or 4 letters"_s;
        }
        // Without bytes, the extension must be one that attachmentContentType has a specific type
        // for.
        if (!bytes && attachmentContentType(extension) == "application/octet-stream") {
            return u"no file is generated for ."_s + extension + u"; give its bytes as base64"_s;
        }
    }
    // A given URL is kept even when bytes come with it. Otherwise fileId a1 and map.pdf give a URL
    // ending in /a1.pdf.
    if (!file.contains(u"url"_s)) {
        file.insert(u"url"_s, u"%1/heli/api/v1/files/%2.%3"_s.arg(data.fileOrigin, fileId, extension));
    }
    if (bytes) {
        pending.bodies[fileId + u'.' + extension] = *bytes;
    }
    return {};
}

// Fills in what a stored record of the kind carries: file lists with their URLs, coordinates in degrees,
// minutes and seconds, a group's base ids, a memo's calendar date. `given` is what the operation wrote.
QString shapeRecord(const DemoData &data, const ChangeTracked &collection, const QJsonObject &given,
                    QJsonObject &record, Pending &pending)
{
    // Reads the merged record, so lists already stored pass through prepareFile again. A missing
    // list becomes an empty array, and these records end up with both of their lists.
    for (const QString &key : fileListKeys(data, collection)) {
        const QJsonValue list = record.value(key);
        if (!list.isUndefined() && !list.isArray()) {
            return key + u" must be an array"_s;
        }
        QJsonArray files;
        for (const QJsonValue &entry : list.toArray()) {
            if (!entry.isObject()) {
                return key + u" holds objects"_s;
            }
            QJsonObject file = entry.toObject();
            if (const QString error = prepareFile(data, file, pending); !error.isEmpty()) {
                return error;
            }
            files.append(file);
        }
        record.insert(key, files);
    }
    const bool placed =
        &collection == &data.rendezvousPoints || &collection == &data.cautions || &collection == &data.locations;
    for (const auto &[degrees, dms] :
         {std::pair{u"latitude"_s, u"latitudeDms"_s}, std::pair{u"longitude"_s, u"longitudeDms"_s}}) {
        // Looks at `given`, not at the merged record: that one may still carry the old
        // latitudeDms, which would otherwise stay beside a new latitude. Parts given by the caller
        // are left as they are.
        if (placed && given.value(degrees).isDouble() && !given.contains(dms)) {
            record.insert(dms, dmsJson(given.value(degrees).toDouble()));
        }
    }
    if (&collection == &data.locationGroups) {
        // Accepts base objects and bare ids mixed: [{"locationId": 3}, 4] becomes locationIds [3,
        // 4]. The locations member is removed, and it wins over locationIds given at the same
        // time.
        if (given.contains(u"locations"_s)) {
            QJsonArray ids;
            for (const QJsonValue &location : record.take(u"locations"_s).toArray()) {
                ids.append(location.isObject() ? location[u"locationId"_s] : location);
            }
            record.insert(u"locationIds"_s, ids);
        }
        // Tested on the merged record, so a change to a stored group need not repeat its ids,
        // while a new group must bring them.
        if (!record.value(u"locationIds"_s).isArray()) {
            return u"a location group needs locationIds (or locations)"_s;
        }
    }
    if (&collection == &data.flightMemos) {
        // Kept as the calendar date, as the memo routes keep it.
        const QJsonValue written = record.value(u"takeoffDate"_s);
        const QDate date =
            written.isUndefined() ? QDate::currentDate() : QDate::fromString(written.toString().left(10), Qt::ISODate);
        if (!date.isValid()) {
            return u"takeoffDate must start with yyyy-MM-dd"_s;
        }
        record.insert(u"takeoffDate"_s, date.toString(Qt::ISODate));
    }
    return {};
}

// Stores the operation's records, each with a fresh change time; their ids.
QJsonArray store(DemoData &data, ChangeTracked &collection, const Pending &pending)
{
    // Bytes filed earlier under the same name are replaced.
    for (const auto &[name, bytes] : pending.bodies) {
        data.attachmentBodies[name] = bytes;
    }
    QJsonArray ids;
    for (const QString &key : pending.order) {
        const QJsonObject &record = pending.records.at(key);
        collection.put(record);
        // Read back from the record, so the reply has the ids in their stored JSON type, including
        // those assigned here.
        ids.append(record.value(collection.idKey()));
    }
    return ids;
}

// Each record changes the members it gives of the stored record with its id, or is added: under the next free
// id when a numeric id is left out.
Outcome putRecords(DemoData &data, const RecordKind &kind, const QJsonValue &records)
{
    if (!records.isArray()) {
        return refused(u"put needs records, an array of objects"_s);
    }
    ChangeTracked &collection = data.*kind.collection;
    const QString idKey = collection.idKey();
    // Counted on locally, because new records are not in the collection until the whole operation
    // has passed.
    qint64 nextId = kind.numericId ? collection.nextId() : 0;
    Pending pending;
    for (const QJsonValue &value : records.toArray()) {
        if (!value.isObject()) {
            return refused(u"put needs records, an array of objects"_s);
        }
        const QJsonObject given = value.toObject();
        QJsonValue id = given.value(idKey);
        if (kind.numericId && (id.isUndefined() || id.isNull())) {
            id = nextId++;
        } else if (kind.numericId && !isWholeNumber(id)) {
            return refused(idKey + u" must be a whole number"_s);
        } else if (kind.numericId) {
            // Moves the counter past a given id. With 12 as the next free id, records without an
            // id, with 20 and without an id get 12, 20 and 21.
            nextId = std::max(nextId, id.toInteger() + 1);
        } else if (!id.isString() || id.toString().isEmpty()) {
            return refused(idKey + u" must be a non-empty text"_s);
        }
        const QString key = idText(id);
        QJsonObject record;
        // The pending version comes first, so two entries for one id add up; starting from the
        // stored record again would lose the first change.
        if (pending.records.contains(key)) {
            record = pending.records.at(key);
        } else if (const std::optional<QJsonObject> stored = collection.find(id)) {
            record = *stored;
        }
        // Members are replaced whole, not merged deeper: a given list takes the place of the
        // stored one, and a null is stored as null.
        for (auto it = given.begin(); it != given.end(); ++it) {
            record.insert(it.key(), it.value());
        }
        // Written after the merge, since an entry may lack the id or carry null, which the loop
        // has just copied.
        record.insert(idKey, id);
        if (const QString error = shapeRecord(data, collection, given, record, pending); !error.isEmpty()) {
            return refused(error);
        }
        pending.keep(key, record);
    }
    return {.ids = store(data, collection, pending)};
}

// Works in two passes, so a bad id late in the list is found before the first record is removed.
Outcome deleteRecords(DemoData &data, const RecordKind &kind, const QJsonValue &ids)
{
    if (!ids.isArray()) {
        return refused(u"delete needs ids, an array"_s);
    }
    ChangeTracked &collection = data.*kind.collection;
    QSet<QString> seen;
    for (const QJsonValue &id : ids.toArray()) {
        if (kind.numericId ? !isWholeNumber(id) : !id.isString()) {
            return refused(collection.idKey() + (kind.numericId ? u" must be a whole number"_s : u" must be a text"_s));
        }
        if (!collection.find(id)) {
            return refused(u"no record has "_s + collection.idKey() + u' ' + idText(id));
        }
        // The first pass removes nothing, so find() would accept a repeated id both times; the set
        // catches it.
        if (seen.contains(idText(id))) {
            return refused(idText(id) + u" is listed twice"_s);
        }
        seen.insert(idText(id));
    }
    for (const QJsonValue &id : ids.toArray()) {
        collection.remove(id);
    }
    return {.ids = ids.toArray()};
}

// New blocks with codes no block has had: town2 codes <prefecture>8<8 digits>, 100 blocks to a town2, over the
// 47 prefectures in turn from 01, or all in the one given.
Outcome generateBlocks(DemoData &data, const QJsonObject &operation)
{
    const QJsonValue count = operation.value(u"count"_s);
    // The type is tested first, as a text or fraction has no usable toInteger value. Zero is
    // refused too.
    if (!isWholeNumber(count) || count.toInteger() < 1 || count.toInteger() > kMostGeneratedBlocks) {
        return refused(u"count must be a whole number from 1 to %1"_s.arg(kMostGeneratedBlocks));
    }
    std::optional<int> prefecture;
    if (const QJsonValue code = operation.value(u"prefectureCode"_s); !code.isUndefined()) {
        bool ok = false;
        const int number = code.toString().toInt(&ok);
        // The text must be two characters long, so "1" is refused and "01" accepted.
        if (!code.isString() || code.toString().size() != 2 || !ok || number < 1 || number > kPrefectureCount) {
            return refused(u"prefectureCode must be a text from 01 to 47"_s);
        }
        prefecture = number;
    }
    Outcome outcome;
    // Blocks are stored as they are made, without a Pending, because nothing after the checks
    // above can refuse. Without a prefecture given, i = 0 goes to 01, i = 46 to 47 and i = 47 to
    // 01 again.
    for (qint64 i = 0; i < count.toInteger(); ++i) {
        const int in = prefecture.value_or(static_cast<int>(i % kPrefectureCount) + 1);
        // The counter lives in data and is never wound back here, so a later operation continues
        // the series instead of repeating codes. One counter per prefecture keeps both ways of
        // generating in step.
        const qint64 index = data.generatedBlocksByPrefecture[in]++;
        // The prefecture sits above the low 32 bits that hold the index and, being at most 47,
        // stays below the seed at bit 40. Different prefectures and indexes therefore give
        // different inputs to mixBits while an index fits in 32 bits.
        const quint64 hash =
            mixBits((quint64(data.seed) << 40) ^ (quint64(in) << 32) ^ quint64(index) ^ kGeneratedBlockSalt);
        // The lead 8 keeps these codes apart from the archive's generated rows, which use 9.
        const QJsonObject block = blockRecord(generatedPrefectureBlock(in, index, u'8', hash));
        data.block1s.put(block);
        outcome.ids.append(block.value(u"block1Code"_s));
    }
    return outcome;
}

// Adds a file to its owner's list, or replaces the entry with the same fileId; the owner changes.
Outcome putAttachments(DemoData &data, const AttachmentKind &kind, const QJsonValue &records)
{
    if (!records.isArray()) {
        return refused(u"put needs records, an array of objects"_s);
    }
    ChangeTracked &owners = data.*kind.owners;
    const QString listKey = kind.listKey.toString();
    Pending pending;
    QJsonArray ids;
    for (const QJsonValue &value : records.toArray()) {
        // An entry that is no object turns into an empty one and is refused for its missing
        // ownerId.
        QJsonObject file = value.toObject();
        // Taken out, so the owner's id is not stored inside the file entry.
        const QJsonValue ownerId = file.take(u"ownerId"_s);
        if (!isWholeNumber(ownerId)) {
            // Cuts the last two letters off the key for the message: locationId would read
            // location.
            return refused(u"each record needs ownerId, the id of its "_s + owners.idKey().chopped(2));
        }
        const QString key = idText(ownerId);
        QJsonObject owner;
        // Several files for one owner build on each other through the pending copy. Unlike
        // putRecords, an unknown owner is refused and not created.
        if (pending.records.contains(key)) {
            owner = pending.records.at(key);
        } else if (const std::optional<QJsonObject> stored = owners.find(ownerId)) {
            owner = *stored;
        } else {
            return refused(u"no record has "_s + owners.idKey() + u' ' + key);
        }
        if (const QString error = prepareFile(data, file, pending); !error.isEmpty()) {
            return refused(error);
        }
        QJsonArray list = owner.value(listKey).toArray();
        const auto same = std::find_if(list.begin(), list.end(), [&file](const QJsonValue &entry) {
            return entry[u"fileId"_s] == file.value(u"fileId"_s);
        });
        // The entry is replaced whole at its place in the list, so members left out of the new one
        // are gone.
        if (same != list.end()) {
            *same = file;
        } else {
            list.append(file);
        }
        owner.insert(listKey, list);
        pending.keep(key, owner);
        // The reply names the files, not their owners, which is why the ids returned by store are
        // not used.
        ids.append(file.value(u"fileId"_s));
    }
    store(data, owners, pending);
    return {.ids = ids};
}

// Takes files off the lists that hold them; their owners change.
Outcome deleteAttachments(DemoData &data, const AttachmentKind &kind, const QJsonValue &ids)
{
    if (!ids.isArray()) {
        return refused(u"delete needs ids, an array of fileIds"_s);
    }
    ChangeTracked &owners = data.*kind.owners;
    const QString listKey = kind.listKey.toString();
    Pending pending;
    // Read once for all ids. It does not show removals made in this operation, so the loop prefers
    // the pending copy.
    const QList<QJsonObject> stored = owners.all();
    for (const QJsonValue &fileId : ids.toArray()) {
        bool found = false;
        for (const QJsonObject &original : stored) {
            const QString key = idText(original.value(owners.idKey()));
            // Without the pending copy, removing a second file from one owner would bring the
            // first one back.
            QJsonObject owner = pending.records.contains(key) ? pending.records.at(key) : original;
            QJsonArray list = owner.value(listKey).toArray();
            const auto entry = std::find_if(list.begin(), list.end(), [&fileId](const QJsonValue &listed) {
                return listed[u"fileId"_s] == fileId;
            });
            if (entry == list.end()) {
                continue;
            }
            list.erase(entry);
            owner.insert(listKey, list);
            pending.keep(key, owner);
            found = true;
            // One id removes one entry, from the first owner that lists it. An id given twice is
            // searched for again and refused if no further entry has it.
            break;
        }
        if (!found) {
            return refused(u"no "_s + listKey + u" entry has fileId "_s + fileId.toString());
        }
    }
    store(data, owners, pending);
    return {.ids = ids.toArray()};
}

// An unknown op under a known kind is refused inside the loop, so "unknown kind" is reached only
// when neither table has the name.
Outcome applyOne(DemoData &data, const QJsonObject &operation)
{
    const QString kind = operation.value(u"kind"_s).toString();
    const QString op = operation.value(u"op"_s).toString();
    for (const RecordKind &records : kRecordKinds) {
        if (kind != records.name) {
            continue;
        }
        if (op == u"put") {
            return putRecords(data, records, operation.value(u"records"_s));
        }
        if (op == u"delete") {
            return deleteRecords(data, records, operation.value(u"ids"_s));
        }
        // Compares the member pointer; for the other collections generate falls through to the
        // refusal below.
        if (op == u"generate" && records.collection == &DemoData::block1s) {
            return generateBlocks(data, operation);
        }
        return refused(u"op must be put or delete (or generate for block1s)"_s);
    }
    for (const AttachmentKind &attachments : kAttachmentKinds) {
        if (kind != attachments.name) {
            continue;
        }
        if (op == u"put") {
            return putAttachments(data, attachments, operation.value(u"records"_s));
        }
        if (op == u"delete") {
            return deleteAttachments(data, attachments, operation.value(u"ids"_s));
        }
        return refused(u"op must be put or delete"_s);
    }
    return refused(u"unknown kind: "_s + kind);
}

} // namespace

// Later operations see what earlier ones stored, so a file can be added to an owner put just
// before it. If the second of three is refused, the reply gives operation 1, counted from 0; the
// first stays applied and the third is not run.
ReplyScript applyDemoChanges(DemoData &data, const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QJsonArray operations;
    if (document.isObject()) {
        operations.append(document.object());
    } else if (document.isArray()) {
        operations = document.array();
    } else {
        // Text that does not parse yields a null document, which is neither object nor array, and
        // is answered here too.
        return refusal(400, u"BadChange"_s, {{u"message"_s, u"the body is an operation or an array of them"_s}});
    }
    QJsonArray results;
    for (qsizetype i = 0; i < operations.size(); ++i) {
        const QJsonObject operation = operations.at(i).toObject();
        const Outcome outcome =
            operations.at(i).isObject() ? applyOne(data, operation) : refused(u"an operation is an object"_s);
        if (!outcome.error.isEmpty()) {
            return refusal(400, u"BadChange"_s, {{u"operation"_s, i}, {u"message"_s, outcome.error}});
        }
        results.append(QJsonObject{
            {u"kind"_s, operation.value(u"kind"_s)}, {u"op"_s, operation.value(u"op"_s)}, {u"ids"_s, outcome.ids}});
    }
    // The clock may have no time yet, for instance when an empty array is the first request; a
    // fresh stamp then gives the reply a valid one.
    const QDateTime last = data.clock.last().isValid() ? data.clock.last() : data.clock.stamp();
    return jsonReply({{u"latestUpdatedAt"_s, changeTimeText(last)}, {u"results"_s, results}});
}

} // namespace hv::dev
