/*
 * Builds the flight-memo requests and settles whose token they carry. Reading, adding and changing
 * pass through under() with an optional bearer, while deleting takes none and leaves the token to
 * the shared client. The methods await nothing themselves and return the task they are given.
 */
#include "model/data_source/flight_memo_data_source.h"

#include "model/data_source/data_source_support.h"
#include "model/data_source/reply_kinds.h"
#include "platform/http/bearer_rule.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

const QString kFlightMemoPath = u"/v1/flight-memos"_s;

} // namespace

FlightMemoDataSource::FlightMemoDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

// Takes the request by value and hands it back, so that it can wrap a request written in place
// inside the fetch call. Without a bearer the request comes back unchanged.
HttpRequest FlightMemoDataSource::under(HttpRequest request, const std::optional<QString> &bearer) const
{
    // The shared client's bearer interceptor keeps a token the call carries already.
    if (bearer) {
        // The rule is given the full URL, so the request's path must be set before this call.
        BearerRule::authorize(request.headers, _client->urlOf(request), bearer);
    }
    return request;
}

QCoro::Task<ApiFlightMemosDiff> FlightMemoDataSource::fetchFlightMemoDiff(std::optional<QString> updatedAt,
                                                                          std::optional<QString> bearer)
{
    return _client->fetch<ApiFlightMemosDiff>(under({.path = u"/v1/flight-memos/diff"_s,
                                                     .query = OrderedParams().addOptional(u"updatedAt"_s, updatedAt),
                                                     .replyLimits = kFlightMemoListReplyLimits},
                                                    bearer));
}

QCoro::Task<FlightMemo> FlightMemoDataSource::addFlightMemo(ApiFlightMemo memo, std::optional<QString> bearer)
{
    return _client->fetch<FlightMemo>(
        under({.method = "POST", .path = kFlightMemoPath, .body = HttpBody::json(memo)}, bearer));
}

QCoro::Task<FlightMemo> FlightMemoDataSource::modifyFlightMemo(ApiFlightMemo memo, std::optional<QString> bearer)
{
    return _client->fetch<FlightMemo>(
        under({.method = "PATCH", .path = kFlightMemoPath, .body = HttpBody::json(memo)}, bearer));
}

QCoro::Task<void> FlightMemoDataSource::deleteFlightMemos(QList<qint64> flightMemoIds)
{
    // Ids 3 and 5 make one DELETE with two flightMemoIds parameters, not two requests.
    return sendIgnoringBody(_client, {.method = "DELETE",
                                      .path = kFlightMemoPath,
                                      .query = OrderedParams().addList(u"flightMemoIds"_s, flightMemoIds)});
}

} // namespace hv
