/*
 * Answers the HTTP requests of a helicopter operations service from in-memory demo data, so a
 * client can list, create, change and delete records without a real backend. route() strips the
 * path prefix and hands the request to the account handler or to a chain of resource handlers,
 * where an empty optional means "not my path or method" and lets the next one try. The handlers
 * share one DemoData, built on first use, so a write made by one request is seen by later ones and
 * by the checks between collections. The helpers above them read the query, form or JSON body,
 * allot ids and build the success, refusal, change-list and paged replies.
 */
#include "rest_routes.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrl>

#include "block_archive.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// The two path roots route() tells apart. They are cut off before a handler sees the path, which
// is why the handlers compare against "/v1/..." or "/v2/..." only.
constexpr QByteArrayView kRest = "/heli/api";
constexpr QByteArrayView kAccount = "/account/api/heli/company";

// Status 200 with the object as compact JSON, without indentation or line breaks.
ReplyScript ok(const QJsonObject &object)
{
    return ReplyScript::json(200, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Success without content: status 200 with a zero-length body, not "{}", so a client must not
// parse it as JSON.
ReplyScript empty()
{
    return ReplyScript::json(200, {});
}

// The error body the clients read: errors[0].code and errors[0].additionalInfo.
ReplyScript refusal(int status, const QString &code, const QJsonObject &additionalInfo = {})
{
    QJsonObject error{{u"code"_s, code}};
    // The key is left out when there is nothing to tell, so a plain NotFound carries only its
    // code.
    if (!additionalInfo.isEmpty()) {
        error.insert(u"additionalInfo"_s, additionalInfo);
    }
    return ReplyScript::json(
        status, QJsonDocument(QJsonObject{{u"errors"_s, QJsonArray{error}}}).toJson(QJsonDocument::Compact));
}

// The text ends up in errors[0].additionalInfo.message, while the code stays "BadRequest" whatever
// the cause.
ReplyScript badRequest(const QString &what)
{
    return refusal(400, u"BadRequest"_s, {{u"message"_s, what}});
}

// Means a missing record. A path that no handler knows gives an empty optional from route()
// instead.
ReplyScript notFound()
{
    return refusal(404, u"NotFound"_s);
}

// A delete by id: empty on success, NotFound when no record has the id.
ReplyScript removal(ChangeTracked &collection, const QJsonValue &id)
{
    return collection.remove(id) ? empty() : notFound();
}

// The id a create or change writes under: the next free one for POST, the body's for PATCH. None when a PATCH
// names no record.
std::optional<QJsonValue> writtenId(const HttpRequestRecord &request, const ChangeTracked &collection,
                                    const QJsonObject &body)
{
    // A POST ignores an id sent in the body. The key's name comes from the collection, so the same
    // code serves accountAttributeId, locationId and the others.
    const QJsonValue id = request.method == "POST" ? QJsonValue(collection.nextId()) : body.value(collection.idKey());
    // Only PATCH needs an existing record. Callers turn the empty result into a 404 before they
    // store anything, so a PATCH can't create a record.
    if (request.method == "PATCH" && !collection.find(id)) {
        return std::nullopt;
    }
    return id;
}

// Whether a record other than the one with this id holds the value under key.
bool takenByAnother(const ChangeTracked &collection, const QString &key, const QJsonValue &value, const QJsonValue &id)
{
    const QList<QJsonObject> records = collection.all();
    return std::any_of(records.begin(), records.end(), [&](const QJsonObject &other) {
        // The record's own id is left out so that a PATCH that keeps its name isn't refused:
        // changing location 4 and sending its present name again finds only record 4 and passes.
        // For a POST the id is a fresh one, so any holder of the value counts. Ids are compared as
        // integers, so this suits only collections with numeric ids.
        return other.value(key) == value && other.value(collection.idKey()).toInteger() != id.toInteger();
    });
}

// The first item with the name wins. An absent parameter gives none and "name=" gives an empty
// string; changeList() treats the two alike, while the required-parameter checks refuse only the
// absent one.
std::optional<QString> queryValue(const HttpRequestRecord &request, QStringView name)
{
    for (const auto &[key, value] : request.queryItems()) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Collects a parameter that is repeated in the query, in request order and with duplicates kept;
// empty when the name doesn't occur.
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

// Unlike queryValue(), this makes no difference between an absent field and an empty one: both
// give an empty string, which the caller checks with isEmpty().
QString formValue(const HttpRequestRecord &request, QStringView name)
{
    for (const auto &[key, value] : request.formItems()) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// None for malformed JSON, an empty body and also for valid JSON whose top level is an array, so
// callers can treat all of these as one bad request.
std::optional<QJsonObject> jsonBody(const HttpRequestRecord &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    return document.isObject() ? std::optional(document.object()) : std::nullopt;
}

// The id after "<prefix>/", decoded as one segment ("+" stays a plus); none for another path.
std::optional<QString> lastSegment(const QByteArray &path, QByteArrayView prefix)
{
    // The character after the prefix must be a slash with at least one character behind it. With
    // the prefix "/v1/locations", "/v1/locations/7" gives "7", while "/v1/locations",
    // "/v1/locations/" and "/v1/locationsX" give none.
    if (!path.startsWith(prefix) || path.size() <= prefix.size() + 1 || path.at(prefix.size()) != '/') {
        return std::nullopt;
    }
    const QByteArray segment = path.mid(prefix.size() + 1);
    // Checked before decoding: a literal slash means a deeper path that belongs to someone else,
    // whereas an encoded "%2F" is part of the id and is decoded below.
    if (segment.contains('/')) {
        return std::nullopt;
    }
    return QUrl::fromPercentEncoding(segment);
}

// The numeric form of lastSegment(). The whole segment must be a number: ".../12" gives 12, but
// ".../12a" and ".../diff" give none, so such a path falls through to "not handled" rather than
// deleting id 0.
std::optional<qint64> idSegment(const QByteArray &path, QByteArrayView prefix)
{
    const auto segment = lastSegment(path, prefix);
    bool ok = false;
    const qint64 id = segment ? segment->toLongLong(&ok) : 0;
    return ok ? std::optional(id) : std::nullopt;
}

// A change list: the records after updatedAt under the plural key, deletedIds and latestUpdatedAt. Without
// updatedAt, or with "", everything; an unreadable updatedAt is refused.
std::optional<ReplyScript> changeList(const HttpRequestRecord &request, const ChangeTracked &collection,
                                      const QString &pluralKey, ChangeTracked::Changes *out = nullptr,
                                      const std::function<QJsonObject(const QJsonObject &)> &shape = {})
{
    // The result has two meanings. Without out it is the finished reply or a refusal. With out, a
    // value is a refusal and none means success, with the changes written to out for the caller to
    // build its own reply.
    const std::optional<QString> updatedAt = queryValue(request, u"updatedAt");
    std::optional<QDateTime> since;
    // Absent and empty both leave since unset, which asks the collection for everything. That is
    // how a client without earlier data makes its first sync.
    if (updatedAt && !updatedAt->isEmpty()) {
        since = parseChangeTime(*updatedAt);
        if (!since) {
            return badRequest(u"updatedAt cannot be read"_s);
        }
    }
    ChangeTracked::Changes changes = collection.changedSince(since);
    // Shaping changes the copies in changes, not the stored records, and comes before out is
    // filled, so both kinds of caller receive the outward form.
    if (shape) {
        for (QJsonObject &record : changes.records) {
            record = shape(record);
        }
    }
    if (out) {
        *out = changes;
        return std::nullopt;
    }
    QJsonArray records;
    for (const QJsonObject &record : changes.records) {
        records.append(record);
    }
    // latestUpdatedAt comes from the same changes as the records. A client can send it back as
    // updatedAt to go on from there.
    return ok({{pluralKey, records},
               {u"deletedIds"_s, changes.deletedIds},
               {u"latestUpdatedAt"_s, changeTimeText(changes.latest)}});
}

// Wraps records in a JSON array in the order given; an empty list gives an empty array, not null.
QJsonArray arrayOf(const QList<QJsonObject> &records)
{
    QJsonArray array;
    for (const QJsonObject &record : records) {
        array.append(record);
    }
    return array;
}

// One page of a list: page and limit required, nextPage null on the last page.
std::optional<ReplyScript> paged(const HttpRequestRecord &request, const QList<QJsonObject> &records,
                                 const QString &pluralKey, QJsonObject extra = {})
{
    // A missing parameter becomes an empty string, which toLongLong() rejects, so absent,
    // non-numeric, zero and negative values all end in the same 400.
    bool pageOk = false;
    bool limitOk = false;
    const qint64 page = queryValue(request, u"page").value_or(QString()).toLongLong(&pageOk);
    const qint64 limit = queryValue(request, u"limit").value_or(QString()).toLongLong(&limitOk);
    if (!pageOk || !limitOk || page < 1 || limit < 1) {
        return badRequest(u"page and limit must be positive"_s);
    }
    // Pages count from 1. With 45 records and limit 20, page 2 starts at index 20 and holds 20 to
    // 39; page 3 starts at 40 and holds the last 5.
    const qint64 first = (page - 1) * limit;
    QJsonArray slice;
    // The bound is the smaller of the page's end and the list's end, so a page beyond the last one
    // gives an empty slice instead of an error.
    for (qint64 i = first; i < std::min<qint64>(first + limit, records.size()); ++i) {
        slice.append(records.at(i));
    }
    // extra is a by-value copy that the paging fields are added to. Its own entries, such as
    // deletedIds, end up beside them at the top level, and a same-named key in it would be
    // overwritten.
    extra.insert(pluralKey, slice);
    extra.insert(u"page"_s, page);
    // With 45 records and limit 20, page 2 gives 40 < 45 and so 3, and page 3 gives 60, which
    // isn't below 45, and so null. A client can loop until it reads null.
    extra.insert(u"nextPage"_s, first + limit < records.size() ? QJsonValue(page + 1) : QJsonValue(QJsonValue::Null));
    return ok(extra);
}

} // namespace

// Only keeps the settings. The demo data itself is generated by data() on the first request that
// needs it, so construction stays cheap.
RestRoutes::RestRoutes(int rendezvousPointCount, quint32 seed, QString fileOrigin)
    : _rendezvousPointCount(rendezvousPointCount), _seed(seed), _fileOrigin(std::move(fileOrigin))
{}

RestRoutes::~RestRoutes() = default;

// Builds the archive from the block1 records on the first call and keeps it, so repeated calls
// return the same bytes. The reference points into this object and lives no longer than it.
const QByteArray &RestRoutes::blockArchive()
{
    // An empty array is the mark for "not built yet"; there is no separate flag.
    if (_blockArchive.isEmpty()) {
        _blockArchive = buildBlockArchive(data().block1s.all(), QDateTime::currentDateTime());
    }
    return _blockArchive;
}

// The one way to reach the shared records. Handlers must go through it rather than through _data,
// which is null until the first call.
DemoData &RestRoutes::data()
{
    if (!_data) {
        // Runs once, because _data then stays set. Building it again would discard what clients
        // had created or changed since the start.
        _data = std::make_unique<DemoData>(_rendezvousPointCount, _seed, _fileOrigin);
    }
    return *_data;
}

// Gives none for a path outside both roots and for one under them that no handler takes; the
// caller decides what to answer then.
std::optional<ReplyScript> RestRoutes::route(const HttpRequestRecord &request)
{
    const QByteArray &path = request.path;
    // The account root has a single handler, and its answer is final: a path it doesn't know isn't
    // offered to the handlers below.
    if (path.startsWith(kAccount)) {
        return accounts(request, path.mid(kAccount.size()));
    }
    if (!path.startsWith(kRest)) {
        return std::nullopt;
    }
    const QByteArray rest = path.mid(kRest.size());
    // Tried in this order until one replies. A refusal is a reply too and ends the search, so a
    // handler may return an error only for a path and method it owns; otherwise it would hide the
    // handlers after it.
    for (const auto handler : {
             &RestRoutes::links,
             &RestRoutes::attributes,
             &RestRoutes::locations,
             &RestRoutes::locationGroups,
             &RestRoutes::rendezvousPoints,
             &RestRoutes::cautions,
             &RestRoutes::flightMemos,
             &RestRoutes::addresses,
         }) {
        if (auto reply = (this->*handler)(request, rest)) {
            return reply;
        }
    }
    return std::nullopt;
}

// Serves the users of a company and the emergency users. A user's attribute isn't stored in the
// user record but reached through links, the collection that the links() handler writes.
std::optional<ReplyScript> RestRoutes::accounts(const HttpRequestRecord &request, const QByteArray &path)
{
    DemoData &demo = data();
    if (path == "/v1/users" && request.method == "GET") {
        const std::optional<QString> companyId = queryValue(request, u"companyId");
        if (!companyId) {
            return badRequest(u"companyId is required"_s);
        }
        // Joins three collections: user by userId to link, link by accountAttributeId to
        // attribute. A user without a link, or whose link names no known attribute, is still
        // listed, just without the accountAttribute key.
        QJsonArray users;
        for (const QJsonObject &user : demo.users.all()) {
            if (user.value(u"companyId"_s).toString() == *companyId) {
                const auto link = demo.links.find(user.value(u"userId"_s));
                // Works on a copy, so the joined attribute never gets into the stored user and
                // can't go stale there.
                QJsonObject listed = user;
                if (link) {
                    if (const auto attribute = demo.attributes.find(link->value(u"accountAttributeId"_s))) {
                        listed.insert(u"accountAttribute"_s, demo.attributeJson(*attribute));
                    }
                }
                users.append(listed);
            }
        }
        return ok({{u"users"_s, users}});
    }
    if (path == "/v1/users/emergency" && request.method == "GET") {
        return ok({{u"users"_s, arrayOf(demo.emergencyUsers.all())}});
    }
    if (path == "/v1/user" && (request.method == "POST" || request.method == "PATCH")) {
        // This endpoint reads form fields, unlike the REST handlers below, which take JSON bodies.
        const QString userId = formValue(request, u"userId");
        const QString companyId = formValue(request, u"companyId");
        const QString role = formValue(request, u"role");
        if (userId.isEmpty() || companyId.isEmpty() || role.isEmpty()) {
            return badRequest(u"companyId, userId and role are required"_s);
        }
        const auto existing = demo.users.find(userId);
        // POST creates and PATCH changes, and neither stands in for the other: a known userId
        // makes POST fail with 409, an unknown one makes PATCH fail with 404.
        if (request.method == "POST" && existing) {
            return refusal(409, u"UserAlreadyExists"_s);
        }
        if (request.method == "PATCH" && !existing) {
            return notFound();
        }
        const QJsonObject user{{u"userId"_s, userId}, {u"companyId"_s, companyId}, {u"role"_s, role}};
        demo.users.put(user);
        // The reply differs by method: a create returns the user, a change only a success flag.
        return request.method == "POST" ? ok(user) : ok({{u"success"_s, true}});
    }
    if (path == "/v1/user" && request.method == "DELETE") {
        const std::optional<QString> userId = queryValue(request, u"userId");
        // companyId must be present but isn't compared with the user's company; the userId alone
        // picks the record.
        if (!userId || !queryValue(request, u"companyId")) {
            return badRequest(u"companyId and userId are required"_s);
        }
        const bool removed = demo.users.remove(*userId);
        // The link has to go with the user. Left behind, it would still count as a use of its
        // attribute, and attributes() would refuse to delete that attribute with a 409.
        demo.links.remove(*userId);
        // An unknown user isn't an error here: the status stays 200 and success is false.
        return ok({{u"success"_s, removed}});
    }
    return std::nullopt;
}

// Ties a user to an account attribute. The links are keyed by userId, and two other handlers
// depend on them: accounts() for its user list and attributes() for its delete check.
std::optional<ReplyScript> RestRoutes::links(const HttpRequestRecord &request, const QByteArray &path)
{
    constexpr QByteArrayView kPath = "/v1/account/account-attributes";
    DemoData &demo = data();
    if (path == kPath && request.method == "GET") {
        const std::optional<QString> userId = queryValue(request, u"userId");
        QJsonArray details;
        for (const QJsonObject &link : demo.links.all()) {
            // Without a userId in the query all links are returned. With an unknown one the list
            // is empty, not a 404.
            if (!userId || link.value(u"userId"_s).toString() == *userId) {
                details.append(link);
            }
        }
        return ok({{u"accountDetails"_s, details}});
    }
    if (path == kPath && request.method == "PUT") {
        const auto body = jsonBody(request);
        // Looks the attribute up only when the body could be parsed, so a bad body and an unknown
        // attribute both end in the 400 below.
        const auto attribute = body ? demo.attributes.find(body->value(u"accountAttributeId"_s)) : std::nullopt;
        if (!body || !attribute || !body->value(u"userId"_s).isString()) {
            return badRequest(u"userId and a known accountAttributeId are required"_s);
        }
        // The attribute's id and name are taken from the stored record and not from the body, so a
        // client can't save a link under a made-up name.
        demo.links.put({{u"userId"_s, body->value(u"userId"_s)},
                        {u"accountAttributeId"_s, attribute->value(u"accountAttributeId"_s)},
                        {u"accountAttributeName"_s, attribute->value(u"accountAttributeName"_s)}});
        return empty();
    }
    // The id is a userId and thus text, so this uses lastSegment() and not idSegment(). The
    // decoding matters here: "a%40b" must become "a@b" to match the stored key.
    if (const auto userId = lastSegment(path, kPath); userId && request.method == "DELETE") {
        return removal(demo.links, *userId);
    }
    return std::nullopt;
}

// Account attributes bind a location and two location groups by id. Those ids are what locations()
// and locationGroups() look through before they delete something.
std::optional<ReplyScript> RestRoutes::attributes(const HttpRequestRecord &request, const QByteArray &path)
{
    constexpr QByteArrayView kPath = "/v1/account-attributes";
    DemoData &demo = data();
    if (path == kPath && request.method == "GET") {
        const std::optional<QString> id = queryValue(request, u"accountAttributeId");
        QJsonArray list;
        for (const QJsonObject &attribute : demo.attributes.all()) {
            // The id is compared as text, so a value that isn't a plain number, or "07" for 7,
            // gives an empty list rather than an error.
            if (!id || QString::number(attribute.value(u"accountAttributeId"_s).toInteger()) == *id) {
                list.append(demo.attributeJson(attribute));
            }
        }
        return ok({{u"accountAttributes"_s, list}});
    }
    if (path == kPath && (request.method == "POST" || request.method == "PATCH")) {
        const auto body = jsonBody(request);
        if (!body || !body->value(u"accountAttributeName"_s).isString()) {
            return badRequest(u"accountAttributeName is required"_s);
        }
        const auto id = writtenId(request, demo.attributes, *body);
        if (!id) {
            return notFound();
        }
        // Only the listed fields are kept; other keys in the body are dropped. A field the body
        // lacks is left out of the object too, because QJsonObject doesn't keep undefined values.
        // Nothing is carried over from the old record, so a PATCH should send all fields.
        const QJsonObject stored{{u"accountAttributeId"_s, *id},
                                 {u"accountAttributeName"_s, body->value(u"accountAttributeName"_s)},
                                 {u"locationId"_s, body->value(u"locationId"_s)},
                                 {u"rendezvousPointDisplayGroupId"_s, body->value(u"rendezvousPointDisplayGroupId"_s)},
                                 {u"csManagementGroupId"_s, body->value(u"csManagementGroupId"_s)}};
        demo.attributes.put(stored);
        return ok(demo.attributeJson(stored));
    }
    if (const auto id = idSegment(path, kPath); id && request.method == "DELETE") {
        // An attribute still linked to users can't be deleted. The refusal names all of those
        // users, so the client can show what has to be changed first.
        QJsonArray userIds;
        for (const QJsonObject &link : demo.links.all()) {
            if (link.value(u"accountAttributeId"_s).toInteger() == *id) {
                userIds.append(link.value(u"userId"_s));
            }
        }
        if (!userIds.isEmpty()) {
            return refusal(409, u"AccountAttributeReferenceExist"_s, {{u"userIds"_s, userIds}});
        }
        return removal(demo.attributes, *id);
    }
    return std::nullopt;
}

// Serves the locations. A location's name must be unique, and rendezvous points refer to it by
// name, not by id.
std::optional<ReplyScript> RestRoutes::locations(const HttpRequestRecord &request, const QByteArray &path)
{
    constexpr QByteArrayView kPath = "/v1/locations";
    DemoData &demo = data();
    if (path == "/v1/locations/diff" && request.method == "GET") {
        return changeList(request, demo.locations, u"locations"_s);
    }
    if (path == kPath && request.method == "GET") {
        // A locationId in the query narrows the list to one entry or none. The reply keeps its
        // array form either way, so clients read both cases alike.
        if (const auto id = queryValue(request, u"locationId")) {
            const auto location = demo.locations.find(id->toLongLong());
            return ok({{u"locations"_s, location ? QJsonArray{*location} : QJsonArray{}}});
        }
        return ok({{u"locations"_s, arrayOf(demo.locations.all())}});
    }
    if (path == kPath && (request.method == "POST" || request.method == "PATCH")) {
        auto body = jsonBody(request);
        if (!body || !body->value(u"locationName"_s).isString()) {
            return badRequest(u"locationName is required"_s);
        }
        const auto id = writtenId(request, demo.locations, *body);
        if (!id) {
            return notFound();
        }
        if (takenByAnother(demo.locations, u"locationName"_s, body->value(u"locationName"_s), *id)) {
            return refusal(409, u"LocationNameAlreadyInUse"_s);
        }
        // Set after the checks and over whatever the body held, so that the record of a POST
        // carries the allotted id. The other fields are stored as sent, without merging in the old
        // record.
        body->insert(u"locationId"_s, *id);
        demo.locations.put(*body);
        return ok(*body);
    }
    if (const auto id = idSegment(path, kPath); id && request.method == "DELETE") {
        // First of two checks before a delete: an attribute that uses the location blocks it. The
        // search stops at the first one found, so only that name is reported.
        for (const QJsonObject &attribute : demo.attributes.all()) {
            if (attribute.value(u"locationId"_s).toInteger() == *id) {
                return refusal(409, u"AccountAttributeReferenceExist"_s,
                               {{u"accoutAttributeName"_s, attribute.value(u"accountAttributeName"_s)}});
            }
        }
        // Second check: a group may not lose its only location. Deleting location 4 is refused
        // when a group's locationIds are [4], but a group with [4, 7] doesn't block it. All groups
        // concerned are collected for the refusal.
        QJsonArray emptied;
        for (const QJsonObject &group : demo.locationGroups.all()) {
            const QJsonArray ids = group.value(u"locationIds"_s).toArray();
            if (ids.size() == 1 && ids.at(0).toInteger() == *id) {
                emptied.append(group.value(u"locationGroupName"_s));
            }
        }
        if (!emptied.isEmpty()) {
            return refusal(409, u"InsufficientNumberOfLocations"_s, {{u"locationGroups"_s, emptied}});
        }
        return removal(demo.locations, *id);
    }
    return std::nullopt;
}

// Serves location groups, which can have two roles, display and management. An attribute refers to
// a group separately for each role, so the checks on change and delete look at the roles one by
// one.
std::optional<ReplyScript> RestRoutes::locationGroups(const HttpRequestRecord &request, const QByteArray &path)
{
    constexpr QByteArrayView kPath = "/v1/location-groups";
    DemoData &demo = data();
    // Gives a stored group its outward form for the change list and the plain list; the record
    // itself stays as it was written.
    const auto shape = [&demo](const QJsonObject &stored) { return demo.groupJson(stored); };
    if (path == "/v1/location-groups/diff" && request.method == "GET") {
        return changeList(request, demo.locationGroups, u"locationGroups"_s, nullptr, shape);
    }
    if (path == kPath && request.method == "GET") {
        QJsonArray groups;
        const std::optional<QString> id = queryValue(request, u"locationGroupId");
        for (const QJsonObject &group : demo.locationGroups.all()) {
            if (!id || QString::number(group.value(u"locationGroupId"_s).toInteger()) == *id) {
                groups.append(shape(group));
            }
        }
        return ok({{u"locationGroups"_s, groups}});
    }
    // The attributes that use a group, as a refusal names them.
    const auto usersOf = [&demo](qint64 groupId, bool display, bool management) {
        QJsonArray names;
        for (const QJsonObject &attribute : demo.attributes.all()) {
            // The flags choose which kinds of reference count. Both are tested in one condition,
            // so an attribute that uses the group in both roles is named once.
            if ((display && attribute.value(u"rendezvousPointDisplayGroupId"_s).toInteger() == groupId) ||
                (management && attribute.value(u"csManagementGroupId"_s).toInteger() == groupId)) {
                names.append(attribute.value(u"accountAttributeName"_s));
            }
        }
        return names;
    };
    if (path == kPath && (request.method == "POST" || request.method == "PATCH")) {
        auto body = jsonBody(request);
        if (!body || !body->value(u"locationGroupName"_s).isString() || !body->value(u"locationIds"_s).isArray()) {
            return badRequest(u"locationGroupName and locationIds are required"_s);
        }
        const auto id = writtenId(request, demo.locationGroups, *body);
        if (!id) {
            return notFound();
        }
        if (takenByAnother(demo.locationGroups, u"locationGroupName"_s, body->value(u"locationGroupName"_s), *id)) {
            return refusal(409, u"LocationGroupNameAlreadyInUse"_s);
        }
        // Taking a role away from a group that attributes use in that role is refused.
        if (request.method == "PATCH") {
            // The flags are negated because only roles the group won't have afterwards matter.
            // With display true and management false in the body, just the attributes whose
            // csManagementGroupId is this group are sought. A missing flag reads as false and
            // counts as taking the role away.
            const QJsonArray names = usersOf(id->toInteger(), !body->value(u"isRendezvousPointDisplayGroup"_s).toBool(),
                                             !body->value(u"isCsManagementGroup"_s).toBool());
            if (!names.isEmpty()) {
                return refusal(409, u"LocationGroupReferenceExist"_s, {{u"accoutAttributeNames"_s, names}});
            }
        }
        const QJsonObject stored{{u"locationGroupId"_s, *id},
                                 {u"locationGroupName"_s, body->value(u"locationGroupName"_s)},
                                 {u"isRendezvousPointDisplayGroup"_s, body->value(u"isRendezvousPointDisplayGroup"_s)},
                                 {u"isCsManagementGroup"_s, body->value(u"isCsManagementGroup"_s)},
                                 {u"locationIds"_s, body->value(u"locationIds"_s)}};
        demo.locationGroups.put(stored);
        return ok(stored);
    }
    if (const auto id = idSegment(path, kPath); id && request.method == "DELETE") {
        // A delete ends both roles, so a reference of either kind blocks it.
        const QJsonArray names = usersOf(*id, true, true);
        if (!names.isEmpty()) {
            return refusal(409, u"LocationGroupReferenceExist"_s, {{u"accoutAttributeNames"_s, names}});
        }
        return removal(demo.locationGroups, *id);
    }
    return std::nullopt;
}

// Serves the rendezvous points: sync, search, single and bulk writes, and file uploads. Each
// subpath is tested by full equality, and the id form at the end accepts numbers only, so words
// such as "search" are not taken for an id.
std::optional<ReplyScript> RestRoutes::rendezvousPoints(const HttpRequestRecord &request, const QByteArray &path)
{
    constexpr QByteArrayView kPath = "/v1/rendezvous-points";
    DemoData &demo = data();
    if (path == "/v1/rendezvous-points/diff" && request.method == "GET") {
        return changeList(request, demo.rendezvousPoints, u"rendezvousPoints"_s);
    }
    if (path == "/v1/rendezvous-points/search" && request.method == "POST") {
        const auto body = jsonBody(request);
        // Both must be JSON numbers; the string "1" is refused.
        if (!body || !body->value(u"page"_s).isDouble() || !body->value(u"sortType"_s).isDouble()) {
            return badRequest(u"page and sortType are required"_s);
        }
        // A filter that is missing, empty or not a string lets all points pass. Otherwise the
        // point's text must contain the wanted text, with upper and lower case told apart.
        const auto contains = [&body](const QJsonObject &point, const QString &key) {
            const QString wanted = body->value(key).toString();
            return wanted.isEmpty() || point.value(key).toString().contains(wanted);
        };
        // Points hold their base as a locationName, so the id in the request is turned into a name
        // first. If no location has the id, the name stays empty and the base doesn't narrow the
        // search.
        QString baseName;
        if (const auto location = demo.locations.find(body->value(u"locationId"_s))) {
            baseName = location->value(u"locationName"_s).toString();
        }
        QList<QJsonObject> hits;
        for (const QJsonObject &point : demo.rendezvousPoints.all()) {
            if (contains(point, u"gpsNumber"_s) && contains(point, u"rendezvousPointName"_s) &&
                contains(point, u"address"_s) && contains(point, u"fireHeadquarters"_s) &&
                (baseName.isEmpty() || point.value(u"locationName"_s).toString() == baseName)) {
                hits.append(point);
            }
        }
        const int sortType = body->value(u"sortType"_s).toInt();
        // 3 sorts by gpsNumber upwards and 4 downwards; other values keep the collection's order.
        // The numbers are compared as text, so "10" comes before "9". The stable sort keeps points
        // with equal numbers in their earlier order, so they don't move between pages.
        if (sortType == 3 || sortType == 4) {
            std::stable_sort(hits.begin(), hits.end(), [sortType](const QJsonObject &a, const QJsonObject &b) {
                const QString x = a.value(u"gpsNumber"_s).toString();
                const QString y = b.value(u"gpsNumber"_s).toString();
                return sortType == 3 ? x < y : y < x;
            });
        }
        constexpr qint64 kPageSize = 20;
        // Rounds up: 41 hits give (41 + 19) / 20 = 3 pages. No hits would give 0, so the minimum
        // of 1 keeps the range of the clamp below valid.
        const qint64 totalPages = std::max<qint64>(1, (hits.size() + kPageSize - 1) / kPageSize);
        // A page outside the range is moved to the nearest one instead of refused, and the reply
        // carries the page really used. Asking for page 9 of 3 returns page 3.
        const qint64 page = std::clamp<qint64>(body->value(u"page"_s).toInteger(), 1, totalPages);
        QJsonArray slice;
        for (qint64 i = (page - 1) * kPageSize; i < std::min<qint64>(page * kPageSize, hits.size()); ++i) {
            slice.append(hits.at(i));
        }
        return ok({{u"page"_s, page}, {u"totalPages"_s, totalPages}, {u"rendezvousPoints"_s, slice}});
    }
    if (path == "/v1/rendezvous-points/bulk-delete" && request.method == "POST") {
        const auto body = jsonBody(request);
        if (!body || !body->value(u"ids"_s).isArray()) {
            return badRequest(u"ids is required"_s);
        }
        QJsonArray success;
        QJsonArray failure;
        // Each id is handled on its own, so one unknown id doesn't stop the others, and the status
        // is 200 even if all fail. An id listed twice goes to success the first time and to
        // failure the second.
        for (const QJsonValue &id : body->value(u"ids"_s).toArray()) {
            (demo.rendezvousPoints.remove(id) ? success : failure).append(id);
        }
        return ok({{u"success"_s, success}, {u"failure"_s, failure}});
    }
    if (path == "/v1/rendezvous-points/file/upload" && request.method == "POST") {
        // The fileName test tells an uploaded file from an ordinary form field that happens to be
        // called "files".
        const auto file = std::find_if(request.parts.begin(), request.parts.end(),
                                       [](const FormPart &part) { return part.name == "files" && part.fileName; });
        const auto type = std::find_if(request.parts.begin(), request.parts.end(),
                                       [](const FormPart &part) { return part.name == "fileType"; });
        if (file == request.parts.end() || type == request.parts.end() ||
            !QList<QByteArray>{"0", "1", "2", "3"}.contains(type->body)) {
            return badRequest(u"a files part and a fileType of 0 to 3 are required"_s);
        }
        // The id is "up-" followed by the clock's stamp in milliseconds. The uploaded bytes aren't
        // kept, and saving a point skips the FileIds keys that could carry such ids.
        return ok({{u"fileIds"_s, QJsonArray{u"up-%1"_s.arg(demo.clock.stamp().toMSecsSinceEpoch())}}});
    }
    if (path == "/v1/rendezvous-points/file/bulk-upload" && request.method == "POST") {
        const bool zip = std::any_of(request.parts.begin(), request.parts.end(), [](const FormPart &part) {
            return part.name == "rendezvousPointZip" && part.fileName;
        });
        const bool user = std::any_of(request.parts.begin(), request.parts.end(),
                                      [](const FormPart &part) { return part.name == "userId"; });
        if (!zip || !user) {
            return badRequest(u"a rendezvousPointZip part and userId are required"_s);
        }
        // Reading the archive's rows comes with the bulk-registration screen; one row without files for now.
        return ok({{u"uploadResults"_s, QJsonArray{QJsonObject{{u"csvRowNumber"_s, 2},
                                                               {u"referenceFileIds"_s, QJsonArray{}},
                                                               {u"vicinityPhotoFileIds"_s, QJsonArray{}}}}}});
    }
    if (path == "/v1/rendezvous-points/bulk-upload" && request.method == "POST") {
        QSet<QByteArray> names;
        QByteArray fileInfoList;
        // One pass gathers the names present and the content of fileInfoList; if that part occurs
        // more than once, the last one counts.
        for (const FormPart &part : request.parts) {
            names.insert(part.name);
            if (part.name == "fileInfoList") {
                fileInfoList = part.body;
            }
        }
        // fileInfoList needs no presence check of its own: when the part is absent the bytes are
        // empty, which don't parse as an array.
        if (!names.contains("rendezvousPointCsv") || !names.contains("userId") ||
            !QJsonDocument::fromJson(fileInfoList).isArray()) {
            return badRequest(u"rendezvousPointCsv, a fileInfoList array and userId are required"_s);
        }
        return ok({{u"rendezvousPoints"_s, QJsonArray{}}});
    }
    if (path == "/v1/rendezvous-points/fireheadquarters" && request.method == "GET") {
        // A missing or non-numeric locationId becomes 0. An id that no location has gives an empty
        // list and not an error.
        const auto location = demo.locations.find(queryValue(request, u"locationId").value_or(QString()).toLongLong());
        if (!location) {
            return ok({{u"fireHeadquartersList"_s, QJsonArray{}}});
        }
        QJsonArray names;
        // Collects the distinct headquarters of the location's points in the order they first
        // occur, matching points to the location by name.
        for (const QJsonObject &point : demo.rendezvousPoints.all()) {
            if (point.value(u"locationName"_s) == location->value(u"locationName"_s) &&
                !names.contains(point.value(u"fireHeadquarters"_s))) {
                names.append(point.value(u"fireHeadquarters"_s));
            }
        }
        return ok({{u"fireHeadquartersList"_s, names}});
    }
    if (path == kPath && (request.method == "POST" || request.method == "PATCH")) {
        auto body = jsonBody(request);
        if (!body || !body->value(u"rendezvousPointName"_s).isString()) {
            return badRequest(u"rendezvousPointName is required"_s);
        }
        const auto id = writtenId(request, demo.rendezvousPoints, *body);
        if (!id) {
            return notFound();
        }
        const auto existing = demo.rendezvousPoints.find(*id);
        // An empty number is exempt from the uniqueness check, so several points may be without
        // one.
        const QString gps = body->value(u"gpsNumber"_s).toString();
        if (!gps.isEmpty() && takenByAnother(demo.rendezvousPoints, u"gpsNumber"_s, gps, *id)) {
            return refusal(409, u"DuplicateGpsNumber"_s);
        }
        // Starts from the stored point and lays the body over it, so a PATCH may send just the
        // changed fields and the files and other values stay. For a POST there is no stored point,
        // and the object starts empty.
        QJsonObject point = existing.value_or(QJsonObject{});
        for (auto it = body->begin(); it != body->end(); ++it) {
            // The FileIds keys and locationId belong to the request, not to the record. The base
            // is stored below as a locationName instead, and the record lists files under
            // vicinityPhotoFiles and referenceFiles.
            if (!it.key().endsWith(u"FileIds"_s) && it.key() != u"locationId"_s) {
                point.insert(it.key(), it.value());
            }
        }
        // Comes after the loop so that an id in the body of a POST can't replace the allotted one.
        point.insert(u"rendezvousPointId"_s, *id);
        // An unknown or missing locationId leaves locationName as the steps above set it.
        if (const auto location = demo.locations.find(body->value(u"locationId"_s))) {
            point.insert(u"locationName"_s, location->value(u"locationName"_s));
        }
        // Makes sure both file lists exist, so a newly created point has empty arrays where a
        // client expects lists.
        for (const QString &key : {u"vicinityPhotoFiles"_s, u"referenceFiles"_s}) {
            if (!point.contains(key)) {
                point.insert(key, QJsonArray{});
            }
        }
        demo.rendezvousPoints.put(point);
        return ok(point);
    }
    if (const auto id = idSegment(path, kPath); id && request.method == "DELETE") {
        return removal(demo.rendezvousPoints, *id);
    }
    return std::nullopt;
}

// Serves the cautions. The client sends positions as degree, minute and second, and the handler
// stores decimal degrees beside them.
std::optional<ReplyScript> RestRoutes::cautions(const HttpRequestRecord &request, const QByteArray &path)
{
    constexpr QByteArrayView kPath = "/v1/cautions";
    DemoData &demo = data();
    if (path == "/v1/cautions/diff" && request.method == "GET") {
        return changeList(request, demo.cautions, u"cautions"_s);
    }
    if (path == kPath && (request.method == "POST" || request.method == "PATCH")) {
        const auto body = jsonBody(request);
        if (!body || !body->value(u"cautionName"_s).isString()) {
            return badRequest(u"cautionName is required"_s);
        }
        const auto id = writtenId(request, demo.cautions, *body);
        if (!id) {
            return notFound();
        }
        const auto existing = demo.cautions.find(*id);
        // A changed caution keeps its stored file lists, since the fields copied below don't
        // include them. A new one starts with both lists empty.
        QJsonObject caution = existing.value_or(
            QJsonObject{{u"cautionVicinityPhotoFiles"_s, QJsonArray{}}, {u"cautionReferenceFiles"_s, QJsonArray{}}});
        caution.insert(u"cautionId"_s, *id);
        // Only these four fields are taken from the body. Inserting an undefined value removes the
        // key from a QJsonObject, so a PATCH that leaves out remarks deletes the stored remarks.
        for (const QString &key : {u"cautionName"_s, u"remarks"_s, u"latitudeDms"_s, u"longitudeDms"_s}) {
            caution.insert(key, body->value(key));
        }
        // 35 degrees, 30 minutes and 36 seconds give 35 + 0.5 + 0.01 = 35.51. A missing part, or a
        // value that isn't an object, counts as 0.
        const auto degrees = [](const QJsonValue &dms) {
            const QJsonObject o = dms.toObject();
            return o.value(u"degree"_s).toDouble() + o.value(u"minute"_s).toDouble() / 60 +
                   o.value(u"second"_s).toDouble() / 3600;
        };
        // Worked out anew on each write, so that the decimal values match the degree, minute and
        // second objects stored with them.
        caution.insert(u"latitude"_s, degrees(body->value(u"latitudeDms"_s)));
        caution.insert(u"longitude"_s, degrees(body->value(u"longitudeDms"_s)));
        demo.cautions.put(caution);
        return ok(caution);
    }
    if (const auto id = idSegment(path, kPath); id && request.method == "DELETE") {
        return removal(demo.cautions, *id);
    }
    return std::nullopt;
}

// Serves the flight memos. The stored takeoffDate is a bare ISO date, and shape() adds the time on
// the way out, so each reply with memos has to pass through it.
std::optional<ReplyScript> RestRoutes::flightMemos(const HttpRequestRecord &request, const QByteArray &path)
{
    constexpr QByteArrayView kPath = "/v1/flight-memos";
    DemoData &demo = data();
    // The memo's day travels as UTC midnight of the calendar date the client wrote.
    const auto shape = [](const QJsonObject &stored) {
        QJsonObject memo = stored;
        // "2024-05-01" goes out as "2024-05-01 00:00:00.000Z". Storing that form instead would add
        // the suffix a second time on the next read.
        memo.insert(u"takeoffDate"_s, QString(stored.value(u"takeoffDate"_s).toString() + u" 00:00:00.000Z"_s));
        return memo;
    };
    if (path == "/v1/flight-memos/diff" && request.method == "GET") {
        return changeList(request, demo.flightMemos, u"flightMemos"_s, nullptr, shape);
    }
    if (path == kPath && (request.method == "POST" || request.method == "PATCH")) {
        const auto body = jsonBody(request);
        // Kept as the calendar date written: converting a zone-less midnight to UTC would move it a day
        // back east of Greenwich.
        const QString written = body ? body->value(u"takeoffDate"_s).toString() : QString();
        // Only the first ten characters count, so "2024-05-01T09:30:00" is read as 2024-05-01.
        // Text too short or not a real date, such as February 30, gives an invalid date and is
        // refused below.
        const QDate date = QDate::fromString(written.left(10), Qt::ISODate);
        if (!body || !date.isValid() || !body->value(u"location"_s).isObject()) {
            return badRequest(u"takeoffDate and location are required"_s);
        }
        const QJsonValue id = request.method == "POST" || body->value(u"flightMemoId"_s).isNull()
                                  ? QJsonValue(demo.flightMemos.nextId())
                                  : body->value(u"flightMemoId"_s);
        if (request.method == "PATCH" && !demo.flightMemos.find(id)) {
            return notFound();
        }
        // The conversions give remarks and destinations a fixed type: when missing or null they
        // are stored as an empty string and an empty array.
        const QJsonObject stored{{u"flightMemoId"_s, id},
                                 {u"location"_s, body->value(u"location"_s)},
                                 {u"takeoffDate"_s, date.toString(Qt::ISODate)},
                                 {u"remarks"_s, body->value(u"remarks"_s).toString()},
                                 {u"destinations"_s, body->value(u"destinations"_s).toArray()}};
        demo.flightMemos.put(stored);
        return ok(shape(stored));
    }
    if (path == kPath && request.method == "DELETE") {
        // Takes several ids as a repeated query parameter, as in
        // "flightMemoIds=3&flightMemoIds=5". The result of each removal is ignored, so unknown ids
        // don't matter and the reply is the same empty 200.
        for (const QString &id : queryValues(request, u"flightMemoIds")) {
            demo.flightMemos.remove(id.toLongLong());
        }
        return empty();
    }
    return std::nullopt;
}

// Serves the address data, which is read-only here: other methods are turned away before a path is
// looked at.
std::optional<ReplyScript> RestRoutes::addresses(const HttpRequestRecord &request, const QByteArray &path)
{
    if (request.method != "GET") {
        return std::nullopt;
    }
    DemoData &demo = data();
    if (path == "/v1/prefectures/diff") {
        return changeList(request, demo.prefectures, u"prefectures"_s);
    }
    if (path == "/v1/cities/diff") {
        return changeList(request, demo.cities, u"cities"_s);
    }
    if (path == "/v1/town1s/diff") {
        return changeList(request, demo.town1s, u"town1s"_s);
    }
    if (path == "/v1/town2s/diff") {
        return changeList(request, demo.town2s, u"town2s"_s);
    }
    if (path == "/v1/town1s") {
        return paged(request, demo.town1s.all(), u"town1s"_s);
    }
    if (path == "/v1/town2s") {
        return paged(request, demo.town2s.all(), u"town2s"_s);
    }
    if (path == "/v2/block1s/diff") {
        ChangeTracked::Changes changes;
        // With out given, a returned value is a refusal of updatedAt; none means that changes is
        // filled and paging can go on.
        if (auto refused = changeList(request, demo.block1s, u"block1s"_s, &changes)) {
            return refused;
        }
        // The paging runs over the changed records only, not over the whole collection. deletedIds
        // and latestUpdatedAt are repeated in full on each page, so a client should send the same
        // updatedAt for all pages of one sync.
        return paged(request, changes.records, u"block1s"_s,
                     {{u"deletedIds"_s, changes.deletedIds}, {u"latestUpdatedAt"_s, changeTimeText(changes.latest)}});
    }
    if (path == "/v1/address/sync-url") {
        // The address lies under the REST root, but none of the handlers here answers it, so
        // route() gives none for it and the download has to be served by the caller.
        return ok({{u"urlList"_s, QJsonArray{QString(demo.fileOrigin + u"/heli/api/v1/files/block1s_archive.zip"_s)}}});
    }
    if (path == "/v1/fireheadquarters") {
        const std::optional<QString> code = queryValue(request, u"prefectureCode");
        if (!code) {
            return badRequest(u"prefectureCode is required"_s);
        }
        // A prefecture code without an entry gives an empty list; only a missing parameter is an
        // error.
        const auto found = demo.fireHeadquartersByPrefecture.find(*code);
        return ok({{u"fireHeadquartersList"_s,
                    QJsonArray::fromStringList(found == demo.fireHeadquartersByPrefecture.end() ? QStringList()
                                                                                                : found->second)}});
    }
    return std::nullopt;
}

} // namespace hv::dev
