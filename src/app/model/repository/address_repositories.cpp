/*
 * Passes address requests on to one data source per level of the hierarchy and wraps the outcome
 * with resultOf. The repositories add the page size to paged requests and otherwise leave the
 * arguments as they came. The archive lookup differs: it awaits the reply itself and reports an
 * optional, so its caller sees no error.
 */
#include "model/repository/address_repositories.h"

namespace hv {

QCoro::Task<Result<ApiPrefectures>>
PrefecturesRepositoryImpl::fetchPrefecturesDiff(std::optional<QString> updatedAt,
                                                std::optional<CancellationToken> cancelToken)
{
    return resultOf(_dataSource->fetchPrefecturesDiff(std::move(updatedAt), std::move(cancelToken)));
}

QCoro::Task<Result<ApiCities>> CitiesRepositoryImpl::fetchCitiesDiff(std::optional<QString> updatedAt,
                                                                     std::optional<CancellationToken> cancelToken)
{
    return resultOf(_dataSource->fetchCitiesDiff(std::move(updatedAt), std::move(cancelToken)));
}

QCoro::Task<Result<ApiTown1Diff>> Town1sRepositoryImpl::fetchTown1sDiff(std::optional<QString> updatedAt)
{
    return resultOf(_dataSource->fetchTownsDiff(std::move(updatedAt)));
}

QCoro::Task<Result<ApiTown1>> Town1sRepositoryImpl::fetchTown1s(qint64 page)
{
    // The page number goes through unchanged. Only the size is fixed here, so callers must count
    // pages in steps of kPageSize records.
    return resultOf(_dataSource->fetchTowns(page, kPageSize));
}

QCoro::Task<Result<ApiTown2Diff>> Town2sRepositoryImpl::fetchTown2sDiff(std::optional<QString> updatedAt)
{
    return resultOf(_dataSource->fetchTownsDiff(std::move(updatedAt)));
}

QCoro::Task<Result<ApiTown2>> Town2sRepositoryImpl::fetchTown2s(qint64 page)
{
    return resultOf(_dataSource->fetchTowns(page, kPageSize));
}

QCoro::Task<Result<ApiBlock1Diff>> Block1sRepositoryImpl::fetchBlock1sDiff(qint64 page,
                                                                           std::optional<QString> updatedAt)
{
    // The data source takes the change time before the page, the reverse of this method's own
    // order.
    return resultOf(_dataSource->fetchBlock1sDiff(std::move(updatedAt), page, kPageSize));
}

QCoro::Task<std::optional<ApiAdressSyncurl>> AddressSyncurlRepositoryImpl::fetchSync()
{
    // The caller only needs to know whether the archive can be had, so every error counts as none.
    try {
        // The await has to stay inside the try block. Returning the data source's task directly
        // would let a later error bypass the catch.
        ApiAdressSyncurl reply = co_await _dataSource->fetch();
        co_return reply;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace hv
