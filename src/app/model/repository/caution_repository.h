/*
 * Declares the caution interface, its implementation and its provider. A synchronising caller
 * passes its last stored change time to the change list, commits the records from the reply and
 * only then advances that time. The implementation holds nothing but its data source, so calls do
 * not depend on one another.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/caution_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Server access for cautions. The change list returns the reply and stores nothing: the caller stores its
// latestUpdatedAt through ChangeListGate::advance once the records are committed.
class CautionRepository
{
public:
    virtual ~CautionRepository() = default;

    // Without a change time or a token, the data source receives empty optionals. The override
    // must keep the same defaults, since the static type of the call decides which apply.
    virtual QCoro::Task<Result<ApiCautions>>
    fetchCautionsDiff(std::optional<QString> updatedAt = std::nullopt,
                      std::optional<CancellationToken> cancelToken = std::nullopt) = 0;
    // Success carries the caution as a shared pointer, so copies of the Result refer to the same
    // object.
    virtual QCoro::Task<Result<std::shared_ptr<Caution>>> addCaution(AddModifyCautionEntity entity) = 0;
    virtual QCoro::Task<Result<std::shared_ptr<Caution>>> modifyCaution(AddModifyCautionEntity entity) = 0;
    virtual QCoro::Task<Result<void>> deleteCaution(qint64 cautionId) = 0;

protected:
    CautionRepository() = default;
    Q_DISABLE_COPY_MOVE(CautionRepository)
};

class CautionRepositoryImpl final : public CautionRepository
{
public:
    explicit CautionRepositoryImpl(Ref ref);

    QCoro::Task<Result<ApiCautions>>
    fetchCautionsDiff(std::optional<QString> updatedAt = std::nullopt,
                      std::optional<CancellationToken> cancelToken = std::nullopt) override;
    QCoro::Task<Result<std::shared_ptr<Caution>>> addCaution(AddModifyCautionEntity entity) override;
    QCoro::Task<Result<std::shared_ptr<Caution>>> modifyCaution(AddModifyCautionEntity entity) override;
    QCoro::Task<Result<void>> deleteCaution(qint64 cautionId) override;

private:
    LazyDataSource<CautionDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<CautionRepository>> cautionRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<CautionRepository> { return std::make_shared<CautionRepositoryImpl>(ref); }};

} // namespace hv
