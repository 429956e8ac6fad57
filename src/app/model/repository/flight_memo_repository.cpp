/*
 * Forwards flight memo requests to the data source and wraps their outcome with resultOf.
 * Fetching, adding and modifying take the session bearer from the caller and move it along with
 * the request, whereas deleting takes none.
 */
#include "model/repository/flight_memo_repository.h"

namespace hv {

FlightMemoRepositoryImpl::FlightMemoRepositoryImpl(Ref ref) : _dataSource(std::move(ref), flightMemoDataSourceProvider)
{}

QCoro::Task<Result<ApiFlightMemosDiff>> FlightMemoRepositoryImpl::fetchFlightMemosDiff(std::optional<QString> updatedAt,
                                                                                       SessionBearer bearer)
{
    return resultOf(_dataSource->fetchFlightMemoDiff(std::move(updatedAt), std::move(bearer)));
}

QCoro::Task<Result<FlightMemo>> FlightMemoRepositoryImpl::addFlightMemo(ApiFlightMemo memo, SessionBearer bearer)
{
    // An ApiFlightMemo goes out and a FlightMemo comes back, so the caller continues with the
    // returned object.
    return resultOf(_dataSource->addFlightMemo(std::move(memo), std::move(bearer)));
}

QCoro::Task<Result<FlightMemo>> FlightMemoRepositoryImpl::modifyFlightMemo(ApiFlightMemo memo, SessionBearer bearer)
{
    return resultOf(_dataSource->modifyFlightMemo(std::move(memo), std::move(bearer)));
}

QCoro::Task<Result<void>> FlightMemoRepositoryImpl::deleteFlightMemos(QList<qint64> flightMemoIds)
{
    // The ids go out in one call with one shared outcome. An empty list is forwarded too.
    return resultOf(_dataSource->deleteFlightMemos(std::move(flightMemoIds)));
}

} // namespace hv
