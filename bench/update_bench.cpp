// One incremental update of the local database from a fresh profile (fetchLocalDb of the real update
// notifier, every kind answered in full: 10,000 rendezvous points and 200,000 changed blocks in pages of
// 5,000) against the same requests fetched by one curl process, plus a QJsonDocument parse of the saved
// bodies and raw sqlite3 inserts of the same rows into a copy of an empty store, one transaction per reply.
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench_support.h"
#include "common/constant/preference_key.h"
#include "common/extension/num_extension.h"
#include "common/util/address_code.h"
#include "model/entity/block1_part.h"
#include "model/entity/city.h"
#include "model/entity/emergency_user.h"
#include "model/entity/operational_schemas.h"
#include "model/entity/prefecture.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_db_updater.h"
#include "platform/http/server_origins.h"
#include "platform/system_clock.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"

using namespace Qt::StringLiterals;

namespace {

using namespace hv;
using namespace hv::bench;

constexpr int kPoints = 10000;
constexpr qint64 kBlockDiffRows = 200000;
constexpr int kRounds = 5;

double msSince(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Rows per table of a store file.
using TableCounts = QMap<QString, qint64>;

TableCounts tableCounts(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        fail(u"cannot open "_s + file);
    }
    TableCounts counts;
    for (const SchemaBase *schema : LocalDb::schemas()) {
        const QByteArray sql = "SELECT count(*) FROM \"" + schema->name().toUtf8() + '"';
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK ||
            sqlite3_step(statement) != SQLITE_ROW) {
            fail(u"cannot count "_s + schema->name());
        }
        counts.insert(schema->name(), sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return counts;
}

qint64 blockCount(const TableCounts &counts)
{
    qint64 blocks = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.key().startsWith(u"Block1Part"_s)) {
            blocks += it.value();
        }
    }
    return blocks;
}

// ---- The project ----

struct ProjectRound {
    double ms = 0;
    TableCounts counts;
    std::optional<qint64> block1NowPage;
    bool hasError = false;
};

// A fresh profile each time: the fixture's folders, preferences, memory keychain, download roots and folder
// dictionaries, as start-up installs them, with the real providers over them.
ProjectRound runProject(const DevServerProcess &server, const QString &token)
{
    test::AppFixture profile;
    // The fixture puts the origins back when it ends.
    ServerOrigins::use(server.gateway, server.authServer);
    wait(completed(TokenStorage::write(token)));
    // Filled once and cleaned up, but with no change time: every kind answers in full.
    wait(completed(SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, true)));
    wait(completed(SharedPreference::setBool(PreferenceKey::kCleanupOldBlock1Id, true)));

    SystemClock clock;
    ProviderContainer container(clock, {directoriesProvider.overrideWithValue(
                                           std::static_pointer_cast<const Directories>(profile.directories()))});
    // The empty store is there before the run, as the baseline's copy is.
    const std::shared_ptr<LocalDb> db = test::awaitProvider(container, isarProvider);
    // Listened to, as the timer's owner does, so the notifier stays for the whole run.
    ProviderSubscription listener =
        container.listen(updateLocalDbProvider, [](const SetupLocalDbState &, const SetupLocalDbState &) {});

    ProjectRound round;
    QElapsedTimer timer;
    timer.start();
    wait(completed(container.notifier(updateLocalDbProvider).fetchLocalDb()));
    round.ms = msSince(timer);

    round.hasError = container.read(updateLocalDbProvider).hasError;
    round.block1NowPage = SharedPreference::getInt();
    listener.close();
    wait(completed(db->close()));
    round.counts = tableCounts(db->path());
    return round;
}

// ---- The devserver's request log ----

struct LoggedRequest {
    QString method;
    QString path;
    QString query;
    int status = 0;
};

qsizetype requestCount(HttpClient &devClient)
{
    const RawReply reply = wait(devClient.exchange({.path = u"/_dev/requests"_s}));
    return QJsonDocument::fromJson(reply.body).array().size();
}

// The gateway's requests logged from `first` on: those of one round.
QList<LoggedRequest> gatewayRequestsFrom(HttpClient &devClient, qsizetype first)
{
    const RawReply reply = wait(devClient.exchange({.path = u"/_dev/requests"_s}));
    const QJsonArray log = QJsonDocument::fromJson(reply.body).array();
    QList<LoggedRequest> requests;
    for (qsizetype i = first; i < log.size(); ++i) {
        const QJsonObject entry = log.at(i).toObject();
        if (entry.value(u"server"_s).toString() != u"gateway"_s) {
            continue;
        }
        requests.append({entry.value(u"method"_s).toString(), entry.value(u"path"_s).toString(),
                         entry.value(u"query"_s).toString(), entry.value(u"status"_s).toInt()});
    }
    return requests;
}

// ---- The baseline: curl ----

struct Fetched {
    QString path; // the request path, which names the reply's kind
    QString url;
    QString body; // the file the body went to
};

QByteArray quotedForConfig(const QString &text)
{
    QByteArray quoted = text.toUtf8();
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// Every request of the round, in order, through one curl process; each body to its own file.
std::pair<double, QList<Fetched>> fetchWithCurl(const QString &gateway, const QList<LoggedRequest> &requests,
                                                const QString &headerFile, const QString &folder)
{
    QDir().mkpath(folder);
    QList<Fetched> fetched;
    QByteArray config = "silent\nshow-error\nfail\ngloboff\nheader = " + quotedForConfig(u'@' + headerFile) + '\n';
    for (const LoggedRequest &request : requests) {
        if (request.method != u"GET"_s || request.status != 200) {
            fail(u"the update sent "_s + request.method + u' ' + request.path + u" (status "_s +
                 QString::number(request.status) + u"), which the baseline does not repeat"_s);
        }
        const QString url = gateway + request.path + (request.query.isEmpty() ? QString() : u'?' + request.query);
        const QString body = QDir(folder).filePath(u"body-%1"_s.arg(fetched.size()));
        config += "url = " + quotedForConfig(url) + "\noutput = " + quotedForConfig(body) + '\n';
        fetched.append({request.path, url, body});
    }
    const QString configFile = QDir(folder).filePath(u"curl.config"_s);
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size() || !file.flush()) {
        fail(u"cannot write the curl config"_s);
    }
    file.close();

    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    curl.start(u"curl"_s, {u"-K"_s, configFile});
    if (!curl.waitForFinished(600000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        fail(u"curl failed"_s);
    }
    return {msSince(timer), fetched};
}

// ---- The baseline: parse and insert ----

// How a reply's records become rows. The columns and their types are the store's (each collection schema's
// properties, computed ones included, after the id), filled from the record's member of the same name.
// Embedded records and lists are written as the compact JSON of the member as received, not re-encoded
// through the embedded schema (which adds a hash and reorders keys): the same number of rows and columns
// with close enough text. Deleted ids are not applied: every reply here is a whole list, whose are empty.
enum class IdRule {
    field,       // a number member
    decimalCode, // a code read as a decimal number, else the next free id
    addressCode, // addressCodeId of a code
    automatic,   // the next free id
};

// Files listed inside an owner's record, stored as rows of their own with members of the owner.
struct AttachmentRows {
    QString listKey{};
    const SchemaBase *schema = nullptr;
    QStringList ownerKeys{};
};

struct ReplyKind {
    QString pathEnd{};
    QString listKey{};
    IdRule idRule = IdRule::field;
    QString idKey{};
    // Null for the blocks, whose collection is that of their prefecture.
    const SchemaBase *schema = nullptr;
    QHash<QString, QString> memberOfColumn{}; // where a column's member has another name
    QList<AttachmentRows> attachments{};
};

const SchemaBase *blockSchemaOf(const QJsonObject &row)
{
    using P = Block1Partition;
    static const std::array<const SchemaBase *, 5> schemas{&block1PartSchema<P::part1>(), &block1PartSchema<P::part2>(),
                                                           &block1PartSchema<P::part3>(), &block1PartSchema<P::part4>(),
                                                           &block1PartSchema<P::part5>()};
    const std::optional<Block1Partition> partition = block1PartitionOf(row.value(u"town2Code"_s).toString());
    return partition ? schemas.at(static_cast<std::size_t>(*partition)) : nullptr;
}

const QList<ReplyKind> &replyKinds()
{
    static const QList<ReplyKind> kinds{
        {.pathEnd = u"/rendezvous-points/diff"_s,
         .listKey = u"rendezvousPoints"_s,
         .idKey = u"rendezvousPointId"_s,
         .schema = &rendezvousPointSchema(),
         .attachments = {{u"vicinityPhotoFiles"_s,
                          &rendezvousPointImageSchema(),
                          {u"gpsNumber"_s, u"locationName"_s, u"rendezvousPointName"_s}},
                         {u"referenceFiles"_s,
                          &rendezvousPointFileSchema(),
                          {u"gpsNumber"_s, u"locationName"_s, u"rendezvousPointName"_s}}}},
        {.pathEnd = u"/cautions/diff"_s,
         .listKey = u"cautions"_s,
         .idKey = u"cautionId"_s,
         .schema = &cautionSchema(),
         .attachments = {{u"cautionVicinityPhotoFiles"_s, &cautionImageSchema(), {u"cautionId"_s, u"cautionName"_s}},
                         {u"cautionReferenceFiles"_s, &cautionFileSchema(), {u"cautionId"_s, u"cautionName"_s}}}},
        {.pathEnd = u"/locations/diff"_s,
         .listKey = u"locations"_s,
         .idKey = u"locationId"_s,
         .schema = &locationSchema()},
        {.pathEnd = u"/location-groups/diff"_s,
         .listKey = u"locationGroups"_s,
         .idKey = u"locationGroupId"_s,
         .schema = &locationGroupSchema(),
         .memberOfColumn = {{u"embeddedLocation"_s, u"locations"_s}}},
        {.pathEnd = u"/flight-memos/diff"_s,
         .listKey = u"flightMemos"_s,
         .idKey = u"flightMemoId"_s,
         .schema = &flightMemoSchema()},
        {.pathEnd = u"/users/emergency"_s,
         .listKey = u"users"_s,
         .idRule = IdRule::automatic,
         .schema = &emergencyUserSchema()},
        {.pathEnd = u"/prefectures/diff"_s,
         .listKey = u"prefectures"_s,
         .idRule = IdRule::decimalCode,
         .idKey = u"prefectureCode"_s,
         .schema = &prefectureSchema()},
        {.pathEnd = u"/cities/diff"_s,
         .listKey = u"cities"_s,
         .idRule = IdRule::decimalCode,
         .idKey = u"cityCode"_s,
         .schema = &citySchema()},
        {.pathEnd = u"/town1s/diff"_s,
         .listKey = u"town1s"_s,
         .idRule = IdRule::addressCode,
         .idKey = u"town1Code"_s,
         .schema = &town1Schema()},
        {.pathEnd = u"/town2s/diff"_s,
         .listKey = u"town2s"_s,
         .idRule = IdRule::addressCode,
         .idKey = u"town2Code"_s,
         .schema = &town2Schema()},
        {.pathEnd = u"/block1s/diff"_s,
         .listKey = u"block1s"_s,
         .idRule = IdRule::addressCode,
         .idKey = u"block1Code"_s,
         .schema = nullptr},
    };
    return kinds;
}

const ReplyKind *replyKindOf(const QString &path)
{
    for (const ReplyKind &kind : replyKinds()) {
        if (path.endsWith(kind.pathEnd)) {
            return &kind;
        }
    }
    return nullptr;
}

class BaselineStore final
{
public:
    explicit BaselineStore(const QString &file)
    {
        check(sqlite3_open_v2(file.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr));
        // The store's pragmas.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
    }
    ~BaselineStore()
    {
        for (sqlite3_stmt *statement : std::as_const(_inserts)) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(_db);
    }
    Q_DISABLE_COPY_MOVE(BaselineStore)

    void exec(const char *sql) { check(sqlite3_exec(_db, sql, nullptr, nullptr, nullptr)); }

    // The store's statement: every column, the id first.
    sqlite3_stmt *insertInto(const SchemaBase &schema)
    {
        sqlite3_stmt *&statement = _inserts[&schema];
        if (!statement) {
            QByteArray columns = "\"id\"";
            QByteArray placeholders = "?";
            for (const PropertyInfo &property : schema.properties()) {
                columns += ",\"" + property.name.toUtf8() + '"';
                placeholders += ",?";
            }
            const QByteArray sql = "INSERT OR REPLACE INTO \"" + schema.name().toUtf8() + "\" (" + columns +
                                   ") VALUES (" + placeholders + ')';
            check(sqlite3_prepare_v2(_db, sql.constData(), -1, &statement, nullptr));
        }
        return statement;
    }

    void insert(const SchemaBase &schema, std::optional<qint64> id, const QJsonObject &row,
                const QHash<QString, QString> &memberOfColumn)
    {
        sqlite3_stmt *statement = insertInto(schema);
        if (id) {
            sqlite3_bind_int64(statement, 1, *id);
        } else {
            sqlite3_bind_null(statement, 1);
        }
        int index = 2;
        for (const PropertyInfo &property : schema.properties()) {
            bind(statement, index++, property, row, memberOfColumn);
        }
        check(sqlite3_step(statement));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        _texts.clear();
        _utf8.clear();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
            fail(u"sqlite: "_s + QString::fromUtf8(sqlite3_errmsg(_db)));
        }
    }

    void bindText(sqlite3_stmt *statement, int index, QString text)
    {
        _texts.append(std::move(text));
        const QString &kept = _texts.constLast();
        // A null QString has no data, and SQLite would store NULL for it.
        const void *data = kept.isNull() ? static_cast<const void *>(u"") : kept.utf16();
        sqlite3_bind_text16(statement, index, data, static_cast<int>(kept.size() * 2), SQLITE_STATIC);
    }

    void bind(sqlite3_stmt *statement, int index, const PropertyInfo &property, const QJsonObject &row,
              const QHash<QString, QString> &memberOfColumn)
    {
        if (property.computed) {
            // The towns' one computed column; any other is left null.
            if (property.name == u"isValidLatitudeLongitude"_s) {
                const QJsonValue latitude = row.value(u"latitude"_s);
                const QJsonValue longitude = row.value(u"longitude"_s);
                const bool valid = NumExtension::isValidLatitudeLongitude(
                    latitude.isDouble() ? std::optional(latitude.toDouble()) : std::nullopt,
                    longitude.isDouble() ? std::optional(longitude.toDouble()) : std::nullopt);
                sqlite3_bind_int64(statement, index, valid ? 1 : 0);
            }
            return;
        }
        const QJsonValue value = row.value(memberOfColumn.value(property.name, property.name));
        switch (property.type) {
        case PropertyType::Text:
            if (value.isString()) {
                bindText(statement, index, value.toString());
            } else if (!property.nullable) {
                bindText(statement, index, QString());
            }
            break;
        case PropertyType::Int64:
            if (value.isDouble()) {
                sqlite3_bind_int64(statement, index, value.toInteger());
            } else if (!property.nullable) {
                sqlite3_bind_int64(statement, index, 0);
            }
            break;
        case PropertyType::Double:
            if (value.isDouble()) {
                sqlite3_bind_double(statement, index, value.toDouble());
            } else if (!property.nullable) {
                sqlite3_bind_double(statement, index, 0.0);
            }
            break;
        case PropertyType::Bool:
            if (value.isBool() || !property.nullable) {
                sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
            }
            break;
        case PropertyType::DateTime:
            if (value.isString()) {
                const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
                if (time.isValid()) {
                    sqlite3_bind_int64(statement, index, time.toMSecsSinceEpoch() * 1000);
                }
            }
            break;
        case PropertyType::Object:
        case PropertyType::ObjectList:
            if (value.isObject() || value.isArray()) {
                _utf8.append(value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
                const QByteArray &kept = _utf8.constLast();
                sqlite3_bind_text(statement, index, kept.constData(), static_cast<int>(kept.size()), SQLITE_STATIC);
            }
            break;
        }
    }

    sqlite3 *_db = nullptr;
    QHash<const SchemaBase *, sqlite3_stmt *> _inserts;
    // What the bound texts point into, until the row is written.
    QList<QString> _texts;
    QList<QByteArray> _utf8;
};

std::optional<qint64> idOf(const ReplyKind &kind, const QJsonObject &row)
{
    const QJsonValue value = row.value(kind.idKey);
    switch (kind.idRule) {
    case IdRule::field:
        return value.toInteger();
    case IdRule::decimalCode: {
        bool ok = false;
        const qint64 id = value.toString().toLongLong(&ok);
        return ok ? std::optional(id) : std::nullopt;
    }
    case IdRule::addressCode:
        return addressCodeId(value.toString());
    case IdRule::automatic:
        break;
    }
    return std::nullopt;
}

// Parses every saved body and writes its rows into the store file, one transaction per reply.
double parseAndInsert(const QString &storeFile, const QList<Fetched> &fetched)
{
    // Where each file went: the attachment rows keep their local paths.
    QHash<QString, QString> bodyOfUrl;
    for (const Fetched &one : fetched) {
        bodyOfUrl.insert(one.url, one.body);
    }
    QElapsedTimer timer;
    timer.start();
    BaselineStore store(storeFile);
    for (const Fetched &one : fetched) {
        const ReplyKind *kind = replyKindOf(one.path);
        if (!kind) {
            continue; // an attachment's bytes, saved by curl already
        }
        QFile file(one.body);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(u"cannot read "_s + one.body);
        }
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (!document.isObject()) {
            fail(one.path + u" did not answer a JSON object"_s);
        }
        const QJsonArray rows = document.object().value(kind->listKey).toArray();
        store.exec("BEGIN");
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            const SchemaBase *schema = kind->schema ? kind->schema : blockSchemaOf(row);
            if (!schema) {
                continue;
            }
            store.insert(*schema, idOf(*kind, row), row, kind->memberOfColumn);
            for (const AttachmentRows &attachments : kind->attachments) {
                for (const QJsonValue &listed : row.value(attachments.listKey).toArray()) {
                    QJsonObject attachment = listed.toObject();
                    for (const QString &key : attachments.ownerKeys) {
                        attachment.insert(key, row.value(key));
                    }
                    attachment.insert(u"path"_s, bodyOfUrl.value(attachment.value(u"url"_s).toString()));
                    store.insert(*attachments.schema, std::nullopt, attachment, {});
                }
            }
        }
        store.exec("COMMIT");
    }
    return msSince(timer);
}

QString countsText(const TableCounts &counts)
{
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > 0) {
            parts << it.key() + u'=' + QString::number(it.value());
        }
    }
    return parts.join(u", "_s);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir work;
    if (!work.isValid()) {
        fail(u"cannot create a work folder"_s);
    }
    DevServerProcess server({u"--rp-count"_s, QString::number(kPoints), u"--rp-files"_s, u"0"_s,
                             u"--block1-diff-rows"_s, QString::number(kBlockDiffRows)});
    ServerOrigins::use(server.gateway, server.authServer);
    const std::shared_ptr<const Auth> session = login();
    const QString token = *session->accessToken;
    const QString headerFile = work.filePath(u"headers"_s);
    writeBearerHeaderFile(headerFile, token.toUtf8());
    HttpClient devClient({.baseUrl = server.gateway});

    // The baseline's empty store: the store's own file with its tables, indexes and meta table.
    const QString emptyStore = [&work] {
        const std::shared_ptr<LocalDb> db = wait(LocalDb::open(work.filePath(u"empty"_s)));
        wait(completed(db->close()));
        return db->path();
    }();

    int rounds = 0;
    QList<LoggedRequest> lastRequests;
    TableCounts lastCounts;
    qint64 lastBytes = 0;
    QString found;
    std::optional<QString> missed; // what the first round that fell short stored
    const auto project = [&]() {
        const qsizetype first = requestCount(devClient);
        ProjectRound round = runProject(server, token);
        // Each project call runs under a fixture that resets the origins when it ends.
        ServerOrigins::use(server.gateway, server.authServer);
        lastRequests = gatewayRequestsFrom(devClient, first);
        lastCounts = round.counts;
        const qint64 points = round.counts.value(rendezvousPointSchema().name());
        const qint64 blocks = blockCount(round.counts);
        found = u"%1 points, %2 blocks, block1NowPage %3%4"_s.arg(points).arg(blocks).arg(
            round.block1NowPage ? QString::number(*round.block1NowPage) : u"absent"_s,
            round.hasError ? u", ended with an error"_s : QString());
        if (!missed &&
            !(points == kPoints && blocks >= kBlockDiffRows && round.block1NowPage == 0 && !round.hasError)) {
            missed = found;
        }
        return round.ms;
    };
    // The requests and rows of the project round just before.
    const auto baseline = [&]() {
        const QString folder = work.filePath(u"baseline-%1"_s.arg(++rounds));
        const auto [curlMs, fetched] = fetchWithCurl(server.gateway, lastRequests, headerFile, folder);
        const QString storeFile = QDir(folder).filePath(QFileInfo(emptyStore).fileName());
        if (!QFile::copy(emptyStore, storeFile)) {
            fail(u"cannot copy the empty store"_s);
        }
        const double insertMs = parseAndInsert(storeFile, fetched);
        lastBytes = 0;
        for (const Fetched &one : fetched) {
            lastBytes += QFileInfo(one.body).size();
        }
        const TableCounts counts = tableCounts(storeFile);
        if (counts != lastCounts) {
            fail(u"the baseline stored "_s + countsText(counts) + u" where the update stored "_s +
                 countsText(lastCounts));
        }
        QDir(folder).removeRecursively();
        return std::pair{curlMs, insertMs};
    };

    project();
    baseline();
    std::vector<double> projectMs;
    std::vector<double> baselineMs;
    std::vector<double> curlMs;
    std::vector<double> insertMs;
    for (int i = 0; i < kRounds; ++i) {
        projectMs.push_back(project());
        const auto [fetchMs, writeMs] = baseline();
        curlMs.push_back(fetchMs);
        insertMs.push_back(writeMs);
        baselineMs.push_back(fetchMs + writeMs);
    }

    std::printf("stored: %s\n", qUtf8Printable(found));
    std::printf("rows: %s\n", qUtf8Printable(countsText(lastCounts)));
    std::printf("requests: %lld, %.1f MiB; baseline curl %.1f ms, parse and insert %.1f ms (medians)\n",
                static_cast<long long>(lastRequests.size()), static_cast<double>(lastBytes) / (1024.0 * 1024.0),
                median(curlMs), median(insertMs));
    if (missed) {
        std::fflush(stdout);
        std::fprintf(stderr, "bench: the update stored %s; wanted %d points, at least %lld blocks, block1NowPage 0\n",
                     qUtf8Printable(*missed), kPoints, static_cast<long long>(kBlockDiffRows));
        std::fflush(stderr);
    }
    const double projectMedian = median(projectMs);
    const double baselineMedian = median(baselineMs);
    std::printf("bench: incremental-update project=%.1fms baseline=%.1fms ratio=%.2f\n", projectMedian, baselineMedian,
                projectMedian / baselineMedian);
    return missed ? 1 : 0;
}
