// Each row runs one repository operation against a scripted server and checks what went over the wire and
// what the caller got back.
#include "tst_rest_requests.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace hv::test::rest_requests;

// Drives the repositories through the real HTTP client against a scripted server. A data row holds
// a coroutine that gets a provider container and a files folder and sums up its result as a short
// text, beside the reply to serve and the request expected. sendsAndReads() queues the reply, runs
// the coroutine and compares the text and the recorded request with the row. The other tests build
// their own containers or replies for the version request, reply size limits, very large replies
// and cancellation. init() starts a new server and new preferences for each row, so a request
// count concerns that row alone.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ReplyScript)

class TestRestRequests final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedHttpServer> _server;
    std::unique_ptr<TemporaryPreferences> _preferences;
    // Lives as long as the test object, so files made for uploads stay there from row to row.
    QTemporaryDir _files;
    FakeClock _clock;

    // Gives a container whose shared client has a session with the fixed access token "t", which
    // is why requests are expected to carry "Bearer t". The second callback of the session
    // completes without doing anything. The caller owns the container and must keep it until its
    // task has ended.
    std::unique_ptr<ProviderContainer> container()
    {
        SessionAccess session{[] { return std::make_shared<const Auth>(Auth{.accessToken = u"t"_s}); },
                              []() -> QCoro::Task<void> { co_return; }};
        return std::make_unique<ProviderContainer>(
            _clock, std::vector{dioProvider.overrideWithValue(AppDio::create(std::move(session)))});
    }

private slots:
    void init()
    {
        _server = std::make_unique<ScriptedHttpServer>();
        // Has to follow the creation of the server, whose origin it reads. The gateway and account
        // paths of the rows all arrive at this one server.
        ServerOrigins::use(_server->origin(), _server->origin());
        // The preferences are opened before a test runs, because the tests read SharedPreference
        // to show that nothing was stored there.
        _preferences = std::make_unique<TemporaryPreferences>();
        _preferences->open();
    }
    void cleanup()
    {
        _preferences.reset();
        _server.reset();
        ServerOrigins::use({}, {});
    }

    void sendsAndReads_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<ReplyScript>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("contentType"); // media type only; empty: no body
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");

        // The typed parameters turn the literals and lambdas of a row into the exact column types.
        // Streamed directly, a plain literal would be stored as a QString and fail the type check
        // of a QByteArray column. The order here must stay that of the addColumn calls above.
        const auto row = [](const char *name, Call call, ReplyScript reply, QByteArray method, QByteArray path,
                            QByteArray query, QByteArray contentType, QByteArray body, QString outcome) {
            QTest::newRow(name) << std::move(call) << std::move(reply) << std::move(method) << std::move(path)
                                << std::move(query) << std::move(contentType) << std::move(body) << std::move(outcome);
        };
        // Holds both lists, so that one body serves the points as well as the cautions.
        const QByteArray emptyDiff = R"({"rendezvousPoints":[],"cautions":[]})";

        // Change lists: an absent time sends nothing, the empty text an empty value, a zone offset encoded.
        row(
            "points diff, updatedAt absent",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                co_return kindOf(co_await repo(c, rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff());
            },
            ok(emptyDiff), "GET", "/heli/api/v1/rendezvous-points/diff", "", "", "", u"Success"_s);
        row(
            "cautions diff, updatedAt empty",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // Empty text is not the same as an absent time: it sends the name with nothing
                // after the equals sign.
                co_return kindOf(co_await repo(c, cautionRepositoryProvider)->fetchCautionsDiff(u""_s));
            },
            ok(emptyDiff), "GET", "/heli/api/v1/cautions/diff", "updatedAt=", "", "", u"Success"_s);
        row(
            "locations diff, updatedAt with offset",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // Colons become %3A and the plus sign %2B, while hyphens and dots stay. A bare
                // plus in a query is often read as a space, which would spoil the offset.
                co_return kindOf(co_await repo(c, locationRepositoryProvider)
                                     ->fetchLocationsDiff(u"2025-05-01T09:30:00.000+09:00"_s));
            },
            ok("{}"), "GET", "/heli/api/v1/locations/diff", "updatedAt=2025-05-01T09%3A30%3A00.000%2B09%3A00", "", "",
            u"Success"_s);
        row(
            "town1s diff, updatedAt absent",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                co_return kindOf(co_await repo(c, town1sRepositoryProvider)->fetchTown1sDiff(std::nullopt));
            },
            ok(R"({"town1s":[]})"), "GET", "/heli/api/v1/town1s/diff", "", "", "", u"Success"_s);
        row(
            "flight memos diff, updatedAt absent",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                co_return kindOf(co_await repo(c, flightMemoRepositoryProvider)->fetchFlightMemosDiff(std::nullopt));
            },
            ok(R"({"flightMemos":[],"deletedIds":[],"latestUpdatedAt":"t"})"), "GET", "/heli/api/v1/flight-memos/diff",
            "", "", "", u"Success"_s);

        // Pages: the query order is updatedAt, page, limit; the limits are the repositories'.
        row(
            "block1s diff, first page",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The caller gives just the page; the limit of 5000 in the expected query is added
                // on the way.
                co_return kindOf(co_await repo(c, block1sRepositoryProvider)->fetchBlock1sDiff(1, std::nullopt));
            },
            ok(R"({"block1s":[],"page":1})"), "GET", "/heli/api/v2/block1s/diff", "page=1&limit=5000", "", "",
            u"Success"_s);
        row(
            "block1s diff, page after a change time",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The page is the first argument but the second query value, after updatedAt. The
                // row looks only at the kind of the result, so the page number in the reply need
                // not match the one asked for.
                co_return kindOf(co_await repo(c, block1sRepositoryProvider)->fetchBlock1sDiff(2, u"x"_s));
            },
            ok(R"({"block1s":[],"page":1})"), "GET", "/heli/api/v2/block1s/diff", "updatedAt=x&page=2&limit=5000", "",
            "", u"Success"_s);
        row(
            "town2s page 3",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                co_return kindOf(co_await repo(c, town2sRepositoryProvider)->fetchTown2s(3));
            },
            ok(R"({"town2s":[],"page":3})"), "GET", "/heli/api/v1/town2s", "page=3&limit=10000", "", "", u"Success"_s);

        // Lists in the query and in the body.
        row(
            "delete flight memos 3 and 5",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // A list in the query repeats its name for each value, so 3 and 5 become two
                // flightMemoIds. The list is a local of the coroutine and therefore stays alive
                // while the request is awaited.
                const QList<qint64> ids{3, 5};
                co_return kindOf(co_await repo(c, flightMemoRepositoryProvider)->deleteFlightMemos(ids));
            },
            ok(""), "DELETE", "/heli/api/v1/flight-memos", "flightMemoIds=3&flightMemoIds=5", "", "", u"Success"_s);
        row(
            "delete no flight memos",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // An empty list still sends the DELETE, but with no query at all, not with an
                // empty flightMemoIds.
                const QList<qint64> ids;
                co_return kindOf(co_await repo(c, flightMemoRepositoryProvider)->deleteFlightMemos(ids));
            },
            ok(""), "DELETE", "/heli/api/v1/flight-memos", "", "", "", u"Success"_s);
        row(
            "bulk delete no points",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // In a JSON body the empty list stays visible as [], unlike in the query of the
                // row above. The 0 in the outcome is the size of the success list in the reply.
                const QList<qint64> ids;
                const auto result =
                    co_await repo(c, rendezvousPointRepositoryProvider)->bulkDeleteRendezvousPoints(ids);
                co_return kindOf(result) + u' ' + QString::number(result.value().success.size());
            },
            ok(R"({"success":[],"failure":[]})"), "POST", "/heli/api/v1/rendezvous-points/bulk-delete", "",
            "application/json", R"({"ids":[]})", u"Success 0"_s);

        // Forms on the account base: values intact, every field in order, an empty password still sent.
        row(
            "add user with a password full of reserved characters",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The password holds the characters that structure a form. Unencoded, its & and =
                // would split the field in two. The space in the company becomes %20 rather than a
                // plus, and the curly quote becomes the three bytes of its UTF-8 form.
                const AddAccountEntity user{
                    .companyId = u"c 1"_s, .userId = u"u@1"_s, .password = u"Ab1+&=%“"_s, .role = u"heli_cs"_s};
                co_return kindOf(co_await repo(c, accountRepositoryProvider)->addUser(user));
            },
            ok(R"({"userId":"u@1","companyId":"c 1","role":"heli_cs"})"), "POST", "/account/api/heli/company/v1/user",
            "", "application/x-www-form-urlencoded",
            "companyId=c%201&userId=u%401&password=Ab1%2B%26%3D%25%E2%80%9C&role=heli_cs", u"Success"_s);
        row(
            "modify user keeping the password",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                const EditingAccountEntity user{
                    .companyId = u"c"_s, .userId = u"u"_s, .password = {}, .role = u"heli_general"_s};
                co_return kindOf(co_await repo(c, accountRepositoryProvider)->modifyUser(user));
            },
            ok(R"({"success":true})"), "PATCH", "/account/api/heli/company/v1/user", "",
            "application/x-www-form-urlencoded", "companyId=c&userId=u&password=&role=heli_general", u"Success"_s);
        row(
            "users of a company",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The plus of the company must reach the server as %2B here too; the 1 in the
                // outcome counts the users read from the reply.
                const auto result = co_await repo(c, accountRepositoryProvider)->fetchUsers(u"c+1"_s);
                co_return kindOf(result) + u' ' + QString::number(result.value().size());
            },
            ok(R"({"users":[{"userId":"u","companyId":"c+1","role":"heli_cs"}]})"), "GET",
            "/account/api/heli/company/v1/users", "companyId=c%2B1", "", "", u"Success 1"_s);

        // Optional and path values.
        row(
            "account attribute without a user",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The reply is a list, but the operation hands back a single record: found when
                // the list has an entry. Without a user the query holds the attribute alone.
                const auto result = co_await repo(c, accountAttributeRepositoryProvider)->fetchAccountAttribute(7);
                co_return kindOf(result) + (result.value() ? u" found"_s : u" none"_s);
            },
            ok(R"({"accountAttributes":[{"accountAttributeId":7,"accountAttributeName":"a"}]})"), "GET",
            "/heli/api/v1/account-attributes", "accountAttributeId=7", "", "", u"Success found"_s);
        row(
            "delete the link of an odd user ID",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The slash is encoded, so that the user ID stays one path segment and does not
                // address something below it. The plus and the at sign are allowed in a segment
                // and stay as they are.
                co_return kindOf(co_await repo(c, accountLinkRepositoryProvider)->deleteAccountLink(u"a+b@c/d"_s));
            },
            ok(""), "DELETE", "/heli/api/v1/account/account-attributes/a+b@c%2Fd", "", "", "", u"Success"_s);
        row(
            "fire headquarters of a prefecture",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                const auto result =
                    co_await repo(c, fireHeadquartersRepositoryProvider)->fetchFireHeadquartersFromPrefecture(u"01"_s);
                co_return kindOf(result) + u' ' + QString::number(result.value().fireHeadquartersList.size());
            },
            ok(R"({"fireHeadquartersList":[]})"), "GET", "/heli/api/v1/fireheadquarters", "prefectureCode=01", "", "",
            u"Success 0"_s);

        // Multipart: the file name after the last backslash, numbers as text, the results as compact JSON.
        row(
            "upload a caution document",
            [](ProviderContainer &c, const QString &folder) -> QCoro::Task<QString> {
                // The whole text with its backslashes is the name of one file, which needs a file
                // system that allows them, as on Linux. The upload then sends only photo.jpg as
                // the file name. The expected body lists the parts as name[file name]=content or
                // name=value, joined by &.
                const QString path = makeFile(folder, u"C:\\data\\photo.jpg"_s, "JPEG");
                const auto result = co_await repo(c, rendezvousPointRepositoryProvider)->uploadFile(path, 3);
                co_return kindOf(result) + u' ' + result.value().fileIds.list().join(u',');
            },
            ok(R"({"fileType":3,"fileIds":["f1"]})"), "POST", "/heli/api/v1/rendezvous-points/file/upload", "",
            "multipart/form-data", "files[photo.jpg]=JPEG&fileType=3", u"Success f1"_s);
        row(
            "bulk upload",
            [](ProviderContainer &c, const QString &folder) -> QCoro::Task<QString> {
                const QString path = makeFile(folder, u"points.csv"_s, "a,b\n");
                // One entry has only reference files and the other only photos. The expected JSON
                // keeps the empty lists as [] and the fields in their order, without spaces.
                const QList<UploadResultEntity> results{
                    {.csvRowNumber = 2, .referenceFileIds = {u"r1"_s}, .vicinityPhotoFileIds = {}},
                    {.csvRowNumber = 3, .referenceFileIds = {}, .vicinityPhotoFileIds = {u"p1"_s, u"p2"_s}}};
                co_return kindOf(
                    co_await repo(c, rendezvousPointRepositoryProvider)->bulkUpload(path, results, u"demo-cs"_s));
            },
            ok(R"({"rendezvousPoints":[]})"), "POST", "/heli/api/v1/rendezvous-points/bulk-upload", "",
            "multipart/form-data",
            R"(rendezvousPointCsv[points.csv]=a,b)"
            "\n"
            R"(&fileInfoList=[{"csvRowNumber":2,"referenceFileIds":["r1"],"vicinityPhotoFileIds":[]},)"
            R"({"csvRowNumber":3,"referenceFileIds":[],"vicinityPhotoFileIds":["p1","p2"]}]&userId=demo-cs)",
            u"Success"_s);

        // Adds further rows through the same helper, so they follow the same column order and go
        // through the same checks.
        addOperationRows(row);

        // Unwrapping: a missing list is [], an empty one gives no single record.
        row(
            "users reply without its list",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                const auto result = co_await repo(c, accountRepositoryProvider)->fetchEmergencyUsers();
                co_return kindOf(result) + u' ' + QString::number(result.value().size());
            },
            ok("{}"), "GET", "/account/api/heli/company/v1/users/emergency", "", "", "", u"Success 0"_s);
        row(
            "link of a user without one",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                const auto result = co_await repo(c, accountLinkRepositoryProvider)->fetchAccountLink(u"u"_s);
                co_return kindOf(result) + (result.value() ? u" found"_s : u" none"_s);
            },
            ok(R"({"accountDetails":[]})"), "GET", "/heli/api/v1/account/account-attributes", "userId=u", "", "",
            u"Success none"_s);
        row(
            "location of an unknown id",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // Both rules meet here: the reply has no list, which counts as an empty one, and
                // an empty one gives no record. An unknown id is therefore a success without a
                // value, not a failure.
                const auto result = co_await repo(c, locationRepositoryProvider)->fetchLocation(9);
                co_return kindOf(result) + (result.value() ? u" found"_s : u" none"_s);
            },
            ok("{}"), "GET", "/heli/api/v1/locations", "locationId=9", "", "", u"Success none"_s);

        // The embedded copies: filled in order by the list and the change list, not by the single fetch.
        row(
            "location groups",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                const auto result = co_await repo(c, locationGroupRepositoryProvider)->fetchLocationGroups();
                // Both groups go into the outcome: the first carries two embedded copies in order,
                // the second has none. Reading at(1) needs a reply with at least two groups.
                co_return embeddedOf(*result.value().at(0)) + u'|' + embeddedOf(*result.value().at(1));
            },
            ok(kGroups), "GET", "/heli/api/v1/location-groups", "", "", "", u"4:A:13,2:B:|none"_s);
        row(
            "location groups diff",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                const auto result = co_await repo(c, locationGroupRepositoryProvider)->fetchLocationGroupsDiff();
                co_return embeddedOf(*result.value().locationGroups->at(0));
            },
            ok(kGroups), "GET", "/heli/api/v1/location-groups/diff", "", "", "", u"4:A:13,2:B:"_s);
        row(
            "one location group",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The reply is the same as in the two rows above, so the missing copies come from
                // the way of fetching and not from the data.
                const auto result = co_await repo(c, locationGroupRepositoryProvider)->fetchLocationGroup(1);
                co_return embeddedOf(*result.value());
            },
            ok(kGroups), "GET", "/heli/api/v1/location-groups", "locationGroupId=1", "", "", u"none"_s);

        // The archive addresses: every failure is none, without an error.
        row(
            "archive addresses on 500",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // This operation hands back a value or nothing instead of a Result, so the caller
                // cannot tell a server error from an unreadable reply. The row can only report
                // found or none.
                const auto reply = co_await repo(c, addressSyncurlRepositoryProvider)->fetchSync();
                co_return reply ? u"found"_s : u"none"_s;
            },
            ReplyScript::json(500, "{}"), "GET", "/heli/api/v1/address/sync-url", "", "", "", u"none"_s);
        row(
            "archive addresses that do not decode",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The list of addresses is a text here, so the 200 does not decode; an exception
                // leaving fetchSync() would end the row without its outcome.
                const auto reply = co_await repo(c, addressSyncurlRepositoryProvider)->fetchSync();
                co_return reply ? u"found"_s : u"none"_s;
            },
            ok(R"({"urlList":"x"})"), "GET", "/heli/api/v1/address/sync-url", "", "", "", u"none"_s);

        // Operations without a reply value never read the body.
        const Call deleteCaution = [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // One operation is run against the five replies that follow. With a 2xx status it
            // succeeds with no body, with JSON, with broken JSON and with plain text alike, while
            // a 500 still makes it a failure: the status alone decides.
            co_return kindOf(co_await repo(c, cautionRepositoryProvider)->deleteCaution(12));
        };
        row("delete answered 204", deleteCaution, ReplyScript::text(204, ""), "DELETE", "/heli/api/v1/cautions/12", "",
            "", "", u"Success"_s);
        row("delete answered with JSON", deleteCaution, ok(R"({"result":true})"), "DELETE", "/heli/api/v1/cautions/12",
            "", "", "", u"Success"_s);
        row("delete answered with JSON that does not parse", deleteCaution, ok("done"), "DELETE",
            "/heli/api/v1/cautions/12", "", "", "", u"Success"_s);
        row("delete answered with text", deleteCaution, ReplyScript::text(200, "deleted"), "DELETE",
            "/heli/api/v1/cautions/12", "", "", "", u"Success"_s);
        row("delete answered 500", deleteCaution, ReplyScript::json(500, R"({"errors":[]})"), "DELETE",
            "/heli/api/v1/cautions/12", "", "", "", u"Failure(badResponse)"_s);
        row(
            "add account link ignores the body",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The request itself is JSON with the fields in order; the reply is not JSON at
                // all and the call still succeeds.
                const AddAccountLinkEntity link{.userId = u"u"_s, .accountAttributeId = 3};
                co_return kindOf(co_await repo(c, accountLinkRepositoryProvider)->addAccountLink(link));
            },
            ok("not json"), "PUT", "/heli/api/v1/account/account-attributes", "", "application/json",
            R"({"userId":"u","accountAttributeId":3})", u"Success"_s);

        // A 2xx that does not decode is an error of the call, not a Result.
        row(
            "points diff that does not decode",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The outcome names which kind of exception left the call. TransportError is
                // caught first, because the handler for std::exception behind it would otherwise
                // take it if it derives from that class, and a decode error could not be told
                // apart.
                try {
                    co_await repo(c, rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff();
                } catch (const TransportError &) {
                    co_return u"transport error"_s;
                } catch (const std::exception &) {
                    co_return u"decode error"_s;
                }
                co_return u"no error"_s;
            },
            ok(R"({"rendezvousPoints":7})"), "GET", "/heli/api/v1/rendezvous-points/diff", "", "", "",
            u"decode error"_s);
        row(
            "cautions diff with an empty JSON body",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // An empty body is fine for the deletes above, but here a value must be read from
                // it, so the call throws.
                try {
                    co_await repo(c, cautionRepositoryProvider)->fetchCautionsDiff();
                } catch (const std::exception &) {
                    co_return u"error"_s;
                }
                co_return u"no error"_s;
            },
            ok(""), "GET", "/heli/api/v1/cautions/diff", "", "", "", u"error"_s);
        row(
            "cautions diff answered 500",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                // The counterpart of the two rows before: an error status comes back as a Failure
                // in the Result and is not thrown.
                co_return kindOf(co_await repo(c, cautionRepositoryProvider)->fetchCautionsDiff(u"t"_s));
            },
            ReplyScript::json(500, "{}"), "GET", "/heli/api/v1/cautions/diff", "updatedAt=t", "", "",
            u"Failure(badResponse)"_s);
        row(
            "points diff with a change time",
            [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
                const auto result =
                    co_await repo(c, rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff(u"t"_s);
                // The time of the reply is handed on as the same text, with its milliseconds and
                // offset. A reply without one would show as a hyphen.
                co_return kindOf(result) + u' ' + result.value().latestUpdatedAt.value_or(u"-"_s);
            },
            ok(R"({"rendezvousPoints":[],"latestUpdatedAt":"2025-05-01T09:30:00.000+09:00"})"), "GET",
            "/heli/api/v1/rendezvous-points/diff", "updatedAt=t", "", "", u"Success 2025-05-01T09:30:00.000+09:00"_s);
    }
    void sendsAndReads()
    {
        QFETCH(Call, call);
        QFETCH(ReplyScript, reply);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);

        // Queued before the call starts, so that the answer is ready when the request comes in.
        _server->enqueue(reply);
        const auto providers = container();
        // The coroutine takes both arguments by reference. The container is a local that outlives
        // the call, and the temporary path lives until this whole statement ends, which is after
        // awaitTask has returned.
        QCOMPARE(awaitTask(call(*providers, _files.path()), 15s), outcome);
        // Exactly one request: a failed operation is not sent again, and at(0) below has an
        // element.
        QCOMPARE(_server->requests().size(), 1);
        const HttpRequestRecord &request = _server->requests().at(0);
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QCOMPARE(request.rawQuery, query);
        // Cutting at the semicolon drops parameters such as the multipart boundary, which is not
        // known in advance. A row with an empty type expects application/json all the same, so
        // requests without a body carry that header as well.
        QCOMPARE(request.header("content-type").value_or(QByteArray()).split(';').at(0),
                 contentType.isEmpty() ? QByteArray("application/json") : contentType);
        QCOMPARE(bodyOf(request), body);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer t"));
        // The change lists hand back their time; only the caller stores it, after its commit.
        QCOMPARE(SharedPreference::getString(PreferenceKey::kRendezvousPointUpdatedAt), std::nullopt);
        QCOMPARE(SharedPreference::getString(PreferenceKey::kCautionUpdatedAt), std::nullopt);
    }

    // The version request goes out before any session exists, with the fresh token passed in: like every
    // other request it carries the bearer to the gateway's origin only.
    void versionRequest_data()
    {
        QTest::addColumn<bool>("elsewhere"); // the version client's base on another origin
        // The optional tells a missing header from an empty one; the row for another origin
        // expects no header at all.
        QTest::addColumn<std::optional<QByteArray>>("authorization");

        QTest::newRow("to the gateway") << false << std::optional<QByteArray>("Bearer t");
        QTest::newRow("to another origin") << true << std::optional<QByteArray>();
    }
    void versionRequest()
    {
        QFETCH(bool, elsewhere);
        QFETCH(std::optional<QByteArray>, authorization);
        ScriptedHttpServer other;
        // The second server is not among the origins set in init(), so it is a foreign one to the
        // client. The reply and the checks below go to whichever server the row is about.
        ScriptedHttpServer &target = elsewhere ? other : *_server;
        target.enqueue(ok("{\"version\":\"1.3.1\",\"appDownloadUrl\":\"https://example.com/\"}"));
        std::vector<ProviderOverride> overrides;
        // For the gateway no provider is replaced and the container uses its ordinary version
        // client. The other row takes that client's options and changes only the base address,
        // keeping the /heli/api part, so that both rows expect the same path.
        if (elsewhere) {
            ClientOptions options = ApiClients::versionClientOptions();
            options.baseUrl = other.origin() + u"/heli/api"_s;
            overrides.push_back(systemDataSourceProvider.overrideWithValue(
                std::make_shared<SystemDataSource>(std::make_shared<HttpClient>(std::move(options)))));
        }
        ProviderContainer providers(_clock, std::move(overrides));

        // The token is an argument of the call, since this container has no session override that
        // could supply one. The build number's plus sign shows as %2B in the query below.
        const Result<AppVersion> result =
            awaitTask(providers.read(systemRepositoryProvider)->fetchAppVersion(u"t"_s, u"1.2.3+4"_s), 15s);
        QCOMPARE(result.value().version, u"1.3.1"_s);
        QCOMPARE(target.requests().size(), 1);
        const HttpRequestRecord &request = target.requests().at(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/heli/api/v1/version"));
        QCOMPARE(request.rawQuery, QByteArray("appVersion=1.2.3%2B4&environment=1"));
        QCOMPARE(request.header("authorization"), authorization);
    }

    // The point lists take replies beyond the client's own limit; other lists keep to it.
    void pointListsTakeLargerReplies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("points diff") << Call([](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            co_return kindOf(co_await repo(c, rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff());
        }) << u"Success"_s;
        QTest::newRow("cautions diff") << Call([](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // A reply over the limit is thrown as a JsonTypeError rather than returned as a
            // Failure, so it is caught here and turned into a text. Other exceptions are let
            // through and fail the row.
            try {
                co_return kindOf(co_await repo(c, cautionRepositoryProvider)->fetchCautionsDiff());
            } catch (const JsonTypeError &) {
                co_return u"decode error"_s;
            }
        }) << u"decode error"_s;
    }
    void pointListsTakeLargerReplies()
    {
        QFETCH(Call, call);
        QFETCH(QString, outcome);
        constexpr qsizetype kClientLimit = 64 * 1024;
        // The padding alone fills the 64 KiB limit and the JSON around it takes the reply over.
        // The body holds both lists and would suit either operation, so the size is what makes the
        // outcomes differ.
        _server->enqueue(
            ok(R"({"rendezvousPoints":[],"cautions":[],"padding":")" + QByteArray(kClientLimit, 'p') + R"("})"));
        SessionAccess session{[] { return std::make_shared<const Auth>(Auth{.accessToken = u"t"_s}); },
                              []() -> QCoro::Task<void> { co_return; }};
        ClientOptions options = ApiClients::sharedOptions();
        // Lowering the shared client's limit makes a small reply count as too large. The points
        // still succeed because their operation allows more than the client does.
        options.maxReplyBytes = kClientLimit;
        ProviderContainer providers(
            _clock, std::vector{dioProvider.overrideWithValue(AppDio::create(std::move(session), std::move(options)))});
        QCOMPARE(awaitTask(call(providers, _files.path()), 15s), outcome);
    }

    // The largest legitimate replies of the kinds that outgrow the ordinary limits decode through the real client.
    void largestRepliesOfTheirKindDecode()
    {
        const auto providers = container();
        // The tests of this function share one container and server, and each reply is queued just
        // before its own call, so the replies cannot be mixed up.
        _server->enqueue(ok(hv::dev::generateRendezvousPointsDiff(100000, 7, _server->origin())));
        // The waits here are 120 seconds instead of 15, since each reply is big and has to be sent
        // and decoded in full.
        const Result<ApiRendezvousPoints> points =
            awaitTask(repo(*providers, rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff(), 120s);
        QCOMPARE(points.value().rendezvousPoints.size(), 100000);

        // A whole country's town2s, not paged, with a million deleted codes.
        QByteArray towns = "{\"town2s\":[";
        for (int i = 0; i < 300000; ++i) {
            // The comma goes before each element but the first, which keeps the JSON valid. The LL
            // is needed because the codes, from 13101000000 on, do not fit into 32 bits. The
            // QByteArray around the next text makes the plus a concatenation rather than a sum of
            // pointers.
            towns +=
                (i == 0 ? "" : ",") + QByteArray("{\"town2Code\":\"") + QByteArray::number(13101000000LL + i) +
                "\",\"town1Code\":\"13101001\",\"town2Name\":\"神田一丁目\",\"town2NameRuby\":\"かんだいっちょうめ\","
                "\"latitude\":35.69381234,\"longitude\":139.76831234}";
        }
        towns += "],\"deletedIds\":[";
        for (int i = 0; i < 1000000; ++i) {
            // The deleted codes start at 13102000000, while the last town above is 13101299999, so
            // no code is both present and deleted.
            towns += (i == 0 ? "\"" : ",\"") + QByteArray::number(13102000000LL + i) + "\"";
        }
        towns += "],\"latestUpdatedAt\":\"t\"}";
        _server->enqueue(ok(towns));
        const Result<ApiTown2Diff> town2s =
            awaitTask(repo(*providers, town2sRepositoryProvider)->fetchTown2sDiff(std::nullopt), 120s);
        QCOMPARE(town2s.value().town2s.size(), 300000);
        QCOMPARE(town2s.value().deletedIds->size(), 1000000);

        // A bulk registration's file ids: 150,000 rows of four PDFs and six photos under 36-character ids.
        const QByteArray id = "\"0f8fad5b-d9cb-469f-a165-70867728950e\"";
        // An id with its quotes takes 38 bytes, so a row with ten of them comes to about 460 bytes
        // and the whole reply to about 69 MB.
        const QByteArray pdfs = QList<QByteArray>(4, id).join(',');
        const QByteArray photos = QList<QByteArray>(6, id).join(',');
        QByteArray results = "{\"uploadResults\":[";
        for (int i = 0; i < 150000; ++i) {
            results += (i == 0 ? "" : ",") + QByteArray("{\"csvRowNumber\":") + QByteArray::number(i + 2) +
                       ",\"referenceFileIds\":[" + pdfs + "],\"vicinityPhotoFileIds\":[" + photos + "]}";
        }
        results += "]}";
        _server->enqueue(ok(results));
        // The content need not be a real archive: the scripted server answers with the queued
        // reply whatever it receives.
        const QString zip = makeFile(_files.path(), u"points.zip"_s, "ZIP");
        const Result<ApiUploadResultEntities> uploaded =
            awaitTask(repo(*providers, rendezvousPointRepositoryProvider)->fileBulkUpload(zip, u"u1"_s), 120s);
        QCOMPARE(uploaded.value().uploadResults.size(), 150000);
        // Looking at the last row shows that the list was read to its end with its inner lists
        // complete.
        QCOMPARE(uploaded.value().uploadResults.at(149999).vicinityPhotoFileIds.size(), 6);
    }

    // 10 MB of empty elements is refused before it is parsed, even by the largest kind, naming the request and
    // the limit and nothing of the body.
    void emptyElementsAreRefusedBeforeParsing()
    {
        const auto providers = container();
        // 10000000 / 3 is 3333333 copies of three bytes, just under 10 MB, and the final {} brings
        // the count to 3333334 objects. It is this number of elements, not the number of bytes,
        // that the reply is refused for.
        _server->enqueue(ok("{\"rendezvousPoints\":[" + QByteArray("{},").repeated(10000000 / 3) + "{}]}"));
        try {
            awaitTask(repo(*providers, rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff(), 60s);
            QFAIL("the reply was decoded");
        } catch (const JsonTypeError &error) {
            const QString text = QString::fromUtf8(error.what());
            const QString named = u"objects and arrays \u0028GET /heli/api/v1/rendezvous-points/diff\u0029"_s;
            QVERIFY2(text.contains(named), qPrintable(text));
            // The message may end up in a log, so it must not quote the reply.
            QVERIFY(!text.contains(u"{}"_s));
        }
    }

    void cancelledDiffIsAFailure()
    {
        const auto providers = container();
        const CancellationToken token;
        // Cancelled before the fetch begins, and no reply is queued. The caller gets a Failure of
        // kind cancelled in the Result, not an exception, and the stored change time stays unset.
        token.cancel();
        const Result<ApiCautions> result =
            awaitTask(providers->read(cautionRepositoryProvider)->fetchCautionsDiff(std::nullopt, token), 15s);
        QCOMPARE(kindOf(result), u"Failure(cancelled)"_s);
        QCOMPARE(SharedPreference::getString(PreferenceKey::kCautionUpdatedAt), std::nullopt);
    }
};

// Supplies a main() with a core application, whose event loop the network traffic and the awaited
// tasks need; no display is required.
QTEST_GUILESS_MAIN(TestRestRequests)
#include "tst_rest_requests.moc"
