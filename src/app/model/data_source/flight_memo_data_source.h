#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/flight_memo.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The flight memos, under the REST base.
class FlightMemoDataSource final
{
public:
    explicit FlightMemoDataSource(std::shared_ptr<HttpClient> client);

    // With a bearer, the call goes out under that session's token instead of the one in force as it leaves.
    QCoro::Task<ApiFlightMemosDiff> fetchFlightMemoDiff(std::optional<QString> updatedAt,
                                                        std::optional<QString> bearer = {});
    QCoro::Task<FlightMemo> addFlightMemo(ApiFlightMemo memo, std::optional<QString> bearer = {});
    QCoro::Task<FlightMemo> modifyFlightMemo(ApiFlightMemo memo, std::optional<QString> bearer = {});
    // One flightMemoIds parameter per id, in order; none for an empty list.
    QCoro::Task<void> deleteFlightMemos(QList<qint64> flightMemoIds);

private:
    [[nodiscard]] HttpRequest under(HttpRequest request, const std::optional<QString> &bearer) const;

    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<FlightMemoDataSource>> flightMemoDataSourceProvider{
    [](Ref ref) { return std::make_shared<FlightMemoDataSource>(ref.read(dioProvider)); }};

} // namespace hv
