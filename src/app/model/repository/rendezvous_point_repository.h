#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/rendezvous_point_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Server access for rendezvous points. The change list returns the reply and stores nothing: the caller
// stores its latestUpdatedAt through ChangeListGate::advance once the records are committed, so a failed
// write never skips changes.
class RendezvousPointRepository
{
public:
    virtual ~RendezvousPointRepository() = default;

    virtual QCoro::Task<Result<ApiSearchRendezvousPoint>> searchRendezvousPoints(RendezvousPointSearch search) = 0;
    virtual QCoro::Task<Result<ApiRendezvousPoints>>
    fetchRendezvousPointsDiff(std::optional<QString> updatedAt = std::nullopt,
                              std::optional<CancellationToken> cancelToken = std::nullopt) = 0;
    virtual QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
    addRendezvousPoint(AddModifyRendezvousPointEntity entity) = 0;
    virtual QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
    modifyRendezvousPoint(AddModifyRendezvousPointEntity entity) = 0;
    virtual QCoro::Task<Result<void>> deleteRendezvousPoint(qint64 id) = 0;
    virtual QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>> bulkDeleteRendezvousPoints(QList<qint64> ids) = 0;
    // fileType: 0 photo and 1 reference document of a point, 2 photo and 3 reference document of a caution.
    virtual QCoro::Task<Result<FileIds>> uploadFile(QString filePath, int fileType) = 0;
    virtual QCoro::Task<Result<ApiUploadResultEntities>> fileBulkUpload(QString zipPath, QString userId) = 0;
    virtual QCoro::Task<Result<void>> bulkUpload(QString csvPath, QList<UploadResultEntity> results,
                                                 QString userId) = 0;

protected:
    RendezvousPointRepository() = default;
    Q_DISABLE_COPY_MOVE(RendezvousPointRepository)
};

class RendezvousPointRepositoryImpl final : public RendezvousPointRepository
{
public:
    explicit RendezvousPointRepositoryImpl(Ref ref);

    QCoro::Task<Result<ApiSearchRendezvousPoint>> searchRendezvousPoints(RendezvousPointSearch search) override;
    QCoro::Task<Result<ApiRendezvousPoints>>
    fetchRendezvousPointsDiff(std::optional<QString> updatedAt = std::nullopt,
                              std::optional<CancellationToken> cancelToken = std::nullopt) override;
    QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
    addRendezvousPoint(AddModifyRendezvousPointEntity entity) override;
    QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
    modifyRendezvousPoint(AddModifyRendezvousPointEntity entity) override;
    QCoro::Task<Result<void>> deleteRendezvousPoint(qint64 id) override;
    QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>> bulkDeleteRendezvousPoints(QList<qint64> ids) override;
    QCoro::Task<Result<FileIds>> uploadFile(QString filePath, int fileType) override;
    QCoro::Task<Result<ApiUploadResultEntities>> fileBulkUpload(QString zipPath, QString userId) override;
    QCoro::Task<Result<void>> bulkUpload(QString csvPath, QList<UploadResultEntity> results, QString userId) override;

    // The first step's results as the second step sends them: one compact JSON array, keys in order.
    [[nodiscard]] static QString fileInfoList(const QList<UploadResultEntity> &results);

private:
    LazyDataSource<RendezvousPointDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<RendezvousPointRepository>> rendezvousPointRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<RendezvousPointRepository> {
        return std::make_shared<RendezvousPointRepositoryImpl>(ref);
    }};

} // namespace hv
