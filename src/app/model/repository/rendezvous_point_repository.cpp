/*
 * Forwards searches, edits and uploads of rendezvous points to the data source and returns each
 * outcome as a Result. Replies are not reshaped on the way. A bulk import takes two calls:
 * fileBulkUpload sends the zip, then bulkUpload sends the CSV with the results of the first, which
 * fileInfoList turns into JSON text.
 */
#include "model/repository/rendezvous_point_repository.h"

namespace hv {

RendezvousPointRepositoryImpl::RendezvousPointRepositoryImpl(Ref ref)
    : _dataSource(std::move(ref), rendezvousPointDataSourceProvider)
{}

QCoro::Task<Result<ApiSearchRendezvousPoint>>
RendezvousPointRepositoryImpl::searchRendezvousPoints(RendezvousPointSearch search)
{
    return resultOf(_dataSource->searchRendezvousPoints(std::move(search)));
}

QCoro::Task<Result<ApiRendezvousPoints>>
RendezvousPointRepositoryImpl::fetchRendezvousPointsDiff(std::optional<QString> updatedAt,
                                                         std::optional<CancellationToken> cancelToken)
{
    // The whole reply goes back, since the caller needs its latestUpdatedAt as well as the
    // records.
    return resultOf(_dataSource->fetchRendezvousPointsDiff(std::move(updatedAt), std::move(cancelToken)));
}

QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
RendezvousPointRepositoryImpl::addRendezvousPoint(AddModifyRendezvousPointEntity entity)
{
    return resultOf(_dataSource->addRendezvousPoint(std::move(entity)));
}

QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
RendezvousPointRepositoryImpl::modifyRendezvousPoint(AddModifyRendezvousPointEntity entity)
{
    return resultOf(_dataSource->modifyRendezvousPoint(std::move(entity)));
}

QCoro::Task<Result<void>> RendezvousPointRepositoryImpl::deleteRendezvousPoint(qint64 id)
{
    return resultOf(_dataSource->deleteRendezvousPoint(id));
}

QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>>
RendezvousPointRepositoryImpl::bulkDeleteRendezvousPoints(QList<qint64> ids)
{
    return resultOf(_dataSource->bulkDeleteRendezvousPoints(std::move(ids)));
}

QCoro::Task<Result<FileIds>> RendezvousPointRepositoryImpl::uploadFile(QString filePath, int fileType)
{
    return resultOf(_dataSource->fileUpload(std::move(filePath), fileType));
}

QCoro::Task<Result<ApiUploadResultEntities>> RendezvousPointRepositoryImpl::fileBulkUpload(QString zipPath,
                                                                                           QString userId)
{
    return resultOf(_dataSource->fileBulkUpload(std::move(zipPath), std::move(userId)));
}

QCoro::Task<Result<void>> RendezvousPointRepositoryImpl::bulkUpload(QString csvPath, QList<UploadResultEntity> results,
                                                                    QString userId)
{
    // This is a plain function, not a coroutine, so the JSON text is complete before the task is
    // returned and the task needs nothing from results.
    return resultOf(_dataSource->bulkUpload(std::move(csvPath), fileInfoList(results), std::move(userId)));
}

// Joins the encoded entries by hand, so each keeps the key order encodeOrdered gives it. No
// results give "[]"; two give "[first,second]", with no comma after the last.
QString RendezvousPointRepositoryImpl::fileInfoList(const QList<UploadResultEntity> &results)
{
    QByteArray text = "[";
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += encodeOrdered(results.at(i));
    }
    text += ']';
    // Decoded once, after joining, because the pieces are UTF-8 bytes.
    return QString::fromUtf8(text);
}

} // namespace hv
