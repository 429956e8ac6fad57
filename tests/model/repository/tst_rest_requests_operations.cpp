/*
 * Feeds a table of scripted REST exchanges to a callback, one row per repository operation. A row
 * pairs a coroutine, which calls one repository and boils its result down to a short string, with
 * the reply to serve, the request expected on the wire and the string expected at the end. The
 * rows do not depend on one another's results, so one can be changed alone, but reply and final
 * string belong together: an id or count altered in one must be altered in the other.
 */
#include "tst_rest_requests.h"

namespace hv::test::rest_requests {

// The arguments of row keep one order: label, coroutine, reply, method, path, query, content type,
// body, outcome string. Bodies are spelled out as text, so a field added to an entity or moved
// within it needs the same edit here. The lambdas capture nothing and get what they need as
// parameters, so they can still run after this function has returned.
void addOperationRows(const AddRow &row)
{
    // Every other operation once: method, path and query, and the body in declaration order, nested
    // records included.
    row(
        "account attributes",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The list sits under the accountAttributes key of the reply, and the count of 1 shows
            // that it was taken out of that wrapper.
            const auto result = co_await repo(c, accountAttributeRepositoryProvider)->fetchAccountAttributes();
            co_return kindOf(result) + u' ' + QString::number(result.value().size());
        },
        ok(R"({"accountAttributes":[{"accountAttributeId":7,"accountAttributeName":"a"}]})"), "GET",
        "/heli/api/v1/account-attributes", "", "", "", u"Success 1"_s);
    row(
        "account attribute of a user",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // Id and user go out as query parameters on the path that also serves the full list.
            // The plus sign must leave as %2B, since a bare plus in a query is often read as a
            // space.
            const auto result =
                co_await repo(c, accountAttributeRepositoryProvider)->fetchAccountAttribute(7, u"u+1"_s);
            // An empty list in the reply is a success without a value, not an error, hence
            // "Success none".
            co_return kindOf(result) + (result.value() ? u" found"_s : u" none"_s);
        },
        ok(R"({"accountAttributes":[]})"), "GET", "/heli/api/v1/account-attributes",
        "accountAttributeId=7&userId=u%2B1", "", "", u"Success none"_s);
    row(
        "add account attribute",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The space in the name stays a plain space in the JSON body; the escaping seen in
            // queries does not apply there.
            const AddAccountAttributeEntity attribute{.accountAttributeName = u"a b"_s,
                                                      .locationId = 4,
                                                      .rendezvousPointDisplayGroupId = 2,
                                                      .csManagementGroupId = 3};
            const auto result = co_await repo(c, accountAttributeRepositoryProvider)->addAccountAttribute(attribute);
            // The id is read from the reply, since the entity sent has none: the 5 in the outcome
            // can only come from the server.
            co_return kindOf(result) + u' ' + QString::number(result.value().accountAttributeId);
        },
        ok(R"({"accountAttributeId":5,"accountAttributeName":"a b"})"), "POST", "/heli/api/v1/account-attributes", "",
        "application/json",
        R"({"accountAttributeName":"a b","locationId":4,"rendezvousPointDisplayGroupId":2,"csManagementGroupId":3})",
        u"Success 5"_s);
    row(
        "modify account attribute",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The PATCH path carries no id, so the body is the only place that says which record
            // to change. It is the body of the add row with accountAttributeId put in front.
            const EditingAccountAttributeEntity attribute{.accountAttributeId = 5,
                                                          .accountAttributeName = u"a"_s,
                                                          .locationId = 4,
                                                          .rendezvousPointDisplayGroupId = 2,
                                                          .csManagementGroupId = 3};
            co_return kindOf(co_await repo(c, accountAttributeRepositoryProvider)->modifyAccountAttribute(attribute));
        },
        ok(R"({"accountAttributeId":5,"accountAttributeName":"a"})"), "PATCH", "/heli/api/v1/account-attributes", "",
        "application/json",
        R"({"accountAttributeId":5,"accountAttributeName":"a","locationId":4,"rendezvousPointDisplayGroupId":2,)"
        R"("csManagementGroupId":3})",
        u"Success"_s);
    row(
        "delete account attribute",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // A delete names its record in the last path segment and sends neither query nor body.
            // The reply is empty, so success must not depend on finding JSON in it.
            co_return kindOf(co_await repo(c, accountAttributeRepositoryProvider)->deleteAccountAttribute(7));
        },
        ok(""), "DELETE", "/heli/api/v1/account-attributes/7", "", "", "", u"Success"_s);
    row(
        "delete user",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // Both ids go into the query with companyId first, although userId is set first here.
            // The space becomes %20 and the plus %2B: "c 1" and "u+1" turn into
            // companyId=c%201&userId=u%2B1.
            const auto user = std::make_shared<const User>(User{.userId = u"u+1"_s, .companyId = u"c 1"_s});
            const auto result = co_await repo(c, accountRepositoryProvider)->deleteUser(user);
            // The flag inside the reply is reported apart from the kind of the result, so a reply
            // with success false would end in "refused" instead of "done".
            co_return kindOf(result) + (result.value().success ? u" done"_s : u" refused"_s);
        },
        ok(R"({"success":true})"), "DELETE", "/account/api/heli/company/v1/user", "companyId=c%201&userId=u%2B1", "",
        "", u"Success done"_s);
    row(
        "account links",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The list is called accountDetails in this reply, although the path ends in
            // account-attributes. An empty list still counts as Success, with 0 entries.
            const auto result = co_await repo(c, accountLinkRepositoryProvider)->fetchAccountLinks();
            co_return kindOf(result) + u' ' + QString::number(result.value().size());
        },
        ok(R"({"accountDetails":[]})"), "GET", "/heli/api/v1/account/account-attributes", "", "", "", u"Success 0"_s);
    row(
        "prefectures diff, updatedAt given",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The text "t" is no date, yet it reaches the query unchanged: updatedAt is passed on
            // as text, without being parsed or reformatted.
            co_return kindOf(co_await repo(c, prefecturesRepositoryProvider)->fetchPrefecturesDiff(u"t"_s));
        },
        ok(R"({"prefectures":[]})"), "GET", "/heli/api/v1/prefectures/diff", "updatedAt=t", "", "", u"Success"_s);
    row(
        "cities diff, updatedAt absent",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // Without an argument the parameter is left out altogether: the expected query is
            // empty, not "updatedAt=" with nothing behind it.
            co_return kindOf(co_await repo(c, citiesRepositoryProvider)->fetchCitiesDiff());
        },
        ok(R"({"cities":[]})"), "GET", "/heli/api/v1/cities/diff", "", "", "", u"Success"_s);
    row(
        "town1s page 2",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The caller chooses only the page. The limit of 10000 is added on the way out, so a
            // change of page size has to be made in this row too.
            co_return kindOf(co_await repo(c, town1sRepositoryProvider)->fetchTown1s(2));
        },
        ok(R"({"town1s":[],"page":2})"), "GET", "/heli/api/v1/town1s", "page=2&limit=10000", "", "", u"Success"_s);
    row(
        "town2s diff, updatedAt given",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // Same contract as the prefectures diff: a given updatedAt becomes the sole query
            // parameter.
            co_return kindOf(co_await repo(c, town2sRepositoryProvider)->fetchTown2sDiff(u"t"_s));
        },
        ok(R"({"town2s":[]})"), "GET", "/heli/api/v1/town2s/diff", "updatedAt=t", "", "", u"Success"_s);
    // Seconds of a coordinate go out truncated to whole seconds.
    row(
        "add caution",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The two seconds values tell truncation from rounding: 52.32 gives 52 either way, but
            // 0.5 must give 0 where rounding up would give 1. The id is left unset and still goes
            // out, as an explicit null, and the empty file list goes out as [].
            const AddModifyCautionEntity caution{.cautionName = u"c"_s,
                                                 .remarks = u""_s,
                                                 .latitudeDms = {.degree = 35, .minute = 40, .second = 52.32},
                                                 .longitudeDms = {.degree = 139, .minute = 45, .second = 0.5},
                                                 .cautionVicinityPhotoFileIds = {u"p1"_s},
                                                 .cautionReferenceFileIds = {}};
            const auto result = co_await repo(c, cautionRepositoryProvider)->addCaution(caution);
            // The id in the reply is optional, so a lost one would show as "Success -1" instead of
            // failing on an empty optional.
            co_return kindOf(result) + u' ' + QString::number(result.value()->cautionId.value_or(-1));
        },
        ok(R"({"cautionId":12})"), "POST", "/heli/api/v1/cautions", "", "application/json",
        R"({"cautionId":null,"cautionName":"c","remarks":"","latitudeDms":{"degree":35,"minute":40,"second":52},)"
        R"("longitudeDms":{"degree":139,"minute":45,"second":0},"cautionVicinityPhotoFileIds":["p1"],)"
        R"("cautionReferenceFileIds":[]})",
        u"Success 12"_s);
    row(
        "modify caution",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // Add and modify share one entity; here the id is filled in. Fields left at their
            // defaults are still sent: the remarks as "", the lists as [], and each coordinate as
            // an object of three nulls rather than as a single null.
            const AddModifyCautionEntity caution{.cautionId = 12, .cautionName = u"c"_s};
            co_return kindOf(co_await repo(c, cautionRepositoryProvider)->modifyCaution(caution));
        },
        ok(R"({"cautionId":12})"), "PATCH", "/heli/api/v1/cautions", "", "application/json",
        R"({"cautionId":12,"cautionName":"c","remarks":"","latitudeDms":{"degree":null,"minute":null,"second":null},)"
        R"("longitudeDms":{"degree":null,"minute":null,"second":null},"cautionVicinityPhotoFileIds":[],)"
        R"("cautionReferenceFileIds":[]})",
        u"Success"_s);
    row(
        "fire headquarters of a base",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The base is picked by the locationId query parameter, not by a path segment.
            const auto result =
                co_await repo(c, fireHeadquartersRepositoryProvider)->fetchFireHeadquartersFromLocation(4);
            // Joining the names checks their order as well as their number: f1 must come before
            // f2, as in the reply.
            co_return kindOf(result) + u' ' + result.value().fireHeadquartersList.list().join(u',');
        },
        ok(R"({"fireHeadquartersList":["f1","f2"]})"), "GET", "/heli/api/v1/rendezvous-points/fireheadquarters",
        "locationId=4", "", "", u"Success f1,f2"_s);
    row(
        "add flight memo",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The memo is sent without an id, which memoBody("null") expects as an explicit null.
            // The 9 in the outcome comes from kMemoReply.
            const auto result = co_await repo(c, flightMemoRepositoryProvider)->addFlightMemo(kMemo);
            co_return kindOf(result) + u' ' + QString::number(result.value().flightMemoId);
        },
        ok(kMemoReply), "POST", "/heli/api/v1/flight-memos", "", "application/json", memoBody("null"), u"Success 9"_s);
    row(
        "modify flight memo",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // copyWith gives a memo with id 9 and leaves kMemo as it is, which matters because the
            // add row expects that same memo to go out with a null id. The two expected bodies
            // differ only in the text handed to memoBody.
            const auto result = co_await repo(c, flightMemoRepositoryProvider)
                                    ->modifyFlightMemo(kMemo.copyWith(&ApiFlightMemo::flightMemoId, 9));
            co_return kindOf(result) + u' ' + QString::number(result.value().flightMemoId);
        },
        ok(kMemoReply), "PATCH", "/heli/api/v1/flight-memos", "", "application/json", memoBody("9"), u"Success 9"_s);
    row(
        "locations",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // One location in the reply gives a count of 1; its fields are not looked at here.
            const auto result = co_await repo(c, locationRepositoryProvider)->fetchLocations();
            co_return kindOf(result) + u' ' + QString::number(result.value().size());
        },
        ok(R"({"locations":[{"locationId":4,"locationName":"A"}]})"), "GET", "/heli/api/v1/locations", "", "", "",
        u"Success 1"_s);
    row(
        "add location",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The seconds are truncated here too: 1.5 goes out as 1, while 2 stays 2. The
            // prefecture code is text and keeps its quotes in the body, whereas flightSpeed is a
            // bare number.
            const AddLocationEntity location{.locationName = u"A"_s,
                                             .prefectureCode = u"13"_s,
                                             .baseHospitalName = u"H"_s,
                                             .latitudeDms = {.degree = 35, .minute = 40, .second = 1.5},
                                             .longitudeDms = {.degree = 139, .minute = 45, .second = 2},
                                             .managementCodeMajor = u"M"_s,
                                             .managementCodeSub = u"S"_s,
                                             .flightSpeed = 120};
            const auto result = co_await repo(c, locationRepositoryProvider)->addLocation(location);
            // Unlike the id of a caution, locationId is a plain number, so no fallback is needed.
            co_return kindOf(result) + u' ' + QString::number(result.value()->locationId);
        },
        ok(R"({"locationId":4,"locationName":"A"})"), "POST", "/heli/api/v1/locations", "", "application/json",
        R"({"locationName":"A","prefectureCode":"13","baseHospitalName":"H",)"
        R"("latitudeDms":{"degree":35,"minute":40,"second":1},"longitudeDms":{"degree":139,"minute":45,"second":2},)"
        R"("managementCodeMajor":"M","managementCodeSub":"S","flightSpeed":120})",
        u"Success 4"_s);
    row(
        "modify location",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // A partly filled entity is sent whole, not as a difference: unset texts go out as ""
            // and unset coordinates as objects of nulls. The body cannot tell a field that was
            // never filled in from one that was cleared, so a caller has to supply the values it
            // means to keep.
            const ModifyLocationEntity location{.locationId = 4, .locationName = u"A"_s, .flightSpeed = 90};
            co_return kindOf(co_await repo(c, locationRepositoryProvider)->modifyLocation(location));
        },
        ok(R"({"locationId":4,"locationName":"A"})"), "PATCH", "/heli/api/v1/locations", "", "application/json",
        R"({"locationId":4,"locationName":"A","prefectureCode":"","baseHospitalName":"",)"
        R"("latitudeDms":{"degree":null,"minute":null,"second":null},)"
        R"("longitudeDms":{"degree":null,"minute":null,"second":null},)"
        R"("managementCodeMajor":"","managementCodeSub":"","flightSpeed":90})",
        u"Success"_s);
    row(
        "delete location",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // Same form as the other deletes: the id closes the path, and the empty reply must
            // still give Success.
            co_return kindOf(co_await repo(c, locationRepositoryProvider)->deleteLocation(4));
        },
        ok(""), "DELETE", "/heli/api/v1/locations/4", "", "", "", u"Success"_s);
    row(
        "add location group",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The ids are out of numeric order on purpose of the check: the body must hold [4,2],
            // so sorting them on the way out would break this row. The false flag is written out,
            // not dropped.
            const AddLocationGroupEntity group{.locationGroupName = u"g"_s,
                                               .isRendezvousPointDisplayGroup = true,
                                               .isCsManagementGroup = false,
                                               .locationIds = {4, 2}};
            const auto result = co_await repo(c, locationGroupRepositoryProvider)->addLocationGroup(group);
            // The group id is optional in the returned entity, so -1 would stand for a missing
            // one.
            co_return kindOf(result) + u' ' + QString::number(result.value().locationGroupId.value_or(-1));
        },
        ok(R"({"locationGroupId":3,"locationGroupName":"g","locationIds":[4,2]})"), "POST",
        "/heli/api/v1/location-groups", "", "application/json",
        R"({"locationGroupName":"g","isRendezvousPointDisplayGroup":true,"isCsManagementGroup":false,)"
        R"("locationIds":[4,2]})",
        u"Success 3"_s);
    row(
        "modify location group",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // isRendezvousPointDisplayGroup is left unset and goes out as null, which keeps "not
            // given" apart from the false of the add row. The empty id list stays [] and does not
            // turn into null.
            const EditingLocationGroupEntity group{
                .locationGroupId = 3, .locationGroupName = u"g"_s, .isCsManagementGroup = true, .locationIds = {}};
            co_return kindOf(co_await repo(c, locationGroupRepositoryProvider)->modifyLocationGroup(group));
        },
        ok(R"({"locationGroupId":3,"locationGroupName":"g","locationIds":[]})"), "PATCH",
        "/heli/api/v1/location-groups", "", "application/json",
        R"({"locationGroupId":3,"locationGroupName":"g","isRendezvousPointDisplayGroup":null,)"
        R"("isCsManagementGroup":true,"locationIds":[]})",
        u"Success"_s);
    row(
        "delete location group",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The group id goes into the path alone, with no body to describe the group.
            co_return kindOf(co_await repo(c, locationGroupRepositoryProvider)->deleteLocationGroup(3));
        },
        ok(""), "DELETE", "/heli/api/v1/location-groups/3", "", "", "", u"Success"_s);
    row(
        "search points",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The search is a POST whose criteria, page included, travel in the body, so the query
            // stays empty. Filters left unset are not dropped but sent as null, each in its
            // declared place between page and sortType.
            const RendezvousPointSearch search{.page = 2, .locationGroupId = 1, .gpsNumber = u"G-1"_s, .sortType = 3};
            const auto result = co_await repo(c, rendezvousPointRepositoryProvider)->searchRendezvousPoints(search);
            // The reply holds page 2 and totalPages 3; since the numbers differ, reading the wrong
            // one would show in the outcome.
            co_return kindOf(result) + u' ' + QString::number(result.value().totalPages);
        },
        ok(R"({"page":2,"totalPages":3,"rendezvousPoints":[]})"), "POST", "/heli/api/v1/rendezvous-points/search", "",
        "application/json",
        R"({"page":2,"locationGroupId":1,"locationId":null,"gpsNumber":"G-1","fireHeadquarters":null,)"
        R"("rendezvousPointName":null,"address":null,"rendezvousPointStatus":null,"sortType":3})",
        u"Success 3"_s);
    row(
        "add point",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // kPoint goes out without an id, so its body is pointBody("null"); the 8 in the
            // outcome is the id from the reply.
            const auto result = co_await repo(c, rendezvousPointRepositoryProvider)->addRendezvousPoint(kPoint);
            co_return kindOf(result) + u' ' + QString::number(result.value()->rendezvousPointId.value_or(-1));
        },
        ok(R"({"rendezvousPointId":8})"), "POST", "/heli/api/v1/rendezvous-points", "", "application/json",
        pointBody("null"), u"Success 8"_s);
    row(
        "modify point",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The copy gets id 8 while kPoint keeps its unset id for the add row. A free copyWith
            // does this here, where the memo uses a member function.
            const AddModifyRendezvousPointEntity point =
                copyWith(kPoint, &AddModifyRendezvousPointEntity::rendezvousPointId, 8);
            co_return kindOf(co_await repo(c, rendezvousPointRepositoryProvider)->modifyRendezvousPoint(point));
        },
        ok(R"({"rendezvousPointId":8})"), "PATCH", "/heli/api/v1/rendezvous-points", "", "application/json",
        pointBody("8"), u"Success"_s);
    row(
        "delete point",
        [](ProviderContainer &c, const QString &) -> QCoro::Task<QString> {
            // The id 8 is the last path segment, and nothing else identifies the point.
            co_return kindOf(co_await repo(c, rendezvousPointRepositoryProvider)->deleteRendezvousPoint(8));
        },
        ok(""), "DELETE", "/heli/api/v1/rendezvous-points/8", "", "", "", u"Success"_s);
    row(
        "bulk upload of attachments",
        [](ProviderContainer &c, const QString &folder) -> QCoro::Task<QString> {
            // The file must exist before the call, because the upload takes a path and reads the
            // content from disk. Its three bytes are no real archive, so the content has to pass
            // through unexamined. In the expected body the file part comes first, as field name,
            // file name in brackets and content, followed by the userId part.
            const QString path = makeFile(folder, u"points.zip"_s, "ZIP");
            co_return kindOf(co_await repo(c, rendezvousPointRepositoryProvider)->fileBulkUpload(path, u"u1"_s));
        },
        ok(R"({"uploadResults":[]})"), "POST", "/heli/api/v1/rendezvous-points/file/bulk-upload", "",
        "multipart/form-data", "rendezvousPointZip[points.zip]=ZIP&userId=u1", u"Success"_s);
}

} // namespace hv::test::rest_requests
