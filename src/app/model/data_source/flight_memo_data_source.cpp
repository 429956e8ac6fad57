#include "model/data_source/flight_memo_data_source.h"

#include "model/data_source/data_source_support.h"
#include "model/data_source/reply_kinds.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

const QString kFlightMemoPath = u"/v1/flight-memos"_s;

} // namespace

FlightMemoDataSource::FlightMemoDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<ApiFlightMemosDiff> FlightMemoDataSource::fetchFlightMemoDiff(std::optional<QString> updatedAt)
{
    return _client->fetch<ApiFlightMemosDiff>({.path = u"/v1/flight-memos/diff"_s,
                                               .query = OrderedParams().addOptional(u"updatedAt"_s, updatedAt),
                                               .replyLimits = kFlightMemoListReplyLimits});
}

QCoro::Task<FlightMemo> FlightMemoDataSource::addFlightMemo(ApiFlightMemo memo)
{
    return _client->fetch<FlightMemo>({.method = "POST", .path = kFlightMemoPath, .body = HttpBody::json(memo)});
}

QCoro::Task<FlightMemo> FlightMemoDataSource::modifyFlightMemo(ApiFlightMemo memo)
{
    return _client->fetch<FlightMemo>({.method = "PATCH", .path = kFlightMemoPath, .body = HttpBody::json(memo)});
}

QCoro::Task<void> FlightMemoDataSource::deleteFlightMemos(QList<qint64> flightMemoIds)
{
    return sendIgnoringBody(_client, {.method = "DELETE",
                                      .path = kFlightMemoPath,
                                      .query = OrderedParams().addList(u"flightMemoIds"_s, flightMemoIds)});
}

} // namespace hv
