/*
 * Forwards caution requests to the data source and wraps each task with resultOf. Arguments are
 * moved along unchanged, and replies come back without reshaping, so the change list reaches the
 * caller as the complete ApiCautions.
 */
#include "model/repository/caution_repository.h"

namespace hv {

CautionRepositoryImpl::CautionRepositoryImpl(Ref ref) : _dataSource(std::move(ref), cautionDataSourceProvider) {}

QCoro::Task<Result<ApiCautions>> CautionRepositoryImpl::fetchCautionsDiff(std::optional<QString> updatedAt,
                                                                          std::optional<CancellationToken> cancelToken)
{
    return resultOf(_dataSource->fetchCautionsDiff(std::move(updatedAt), std::move(cancelToken)));
}

QCoro::Task<Result<std::shared_ptr<Caution>>> CautionRepositoryImpl::addCaution(AddModifyCautionEntity entity)
{
    // Adding and modifying take the same entity type, so the choice of method alone tells the data
    // source which is meant.
    return resultOf(_dataSource->addCaution(std::move(entity)));
}

QCoro::Task<Result<std::shared_ptr<Caution>>> CautionRepositoryImpl::modifyCaution(AddModifyCautionEntity entity)
{
    return resultOf(_dataSource->modifyCaution(std::move(entity)));
}

QCoro::Task<Result<void>> CautionRepositoryImpl::deleteCaution(qint64 cautionId)
{
    return resultOf(_dataSource->deleteCaution(cautionId));
}

} // namespace hv
