#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/data_source/data_source_support.h"
#include "model/data_source/reply_kinds.h"
#include "model/entity/add_modify_rendezvous_point_entity.h"
#include "model/entity/api_bulk_delete_rendezvous_points_result.h"
#include "model/entity/file_ids.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/rendezvous_point_search.h"
#include "model/entity/upload_result_entity.h"
#include "platform/http/cancellation_token.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The rendezvous-point endpoints under the REST base.
class RendezvousPointDataSource final
{
public:
    explicit RendezvousPointDataSource(std::shared_ptr<HttpClient> client);

    QCoro::Task<ApiSearchRendezvousPoint> searchRendezvousPoints(RendezvousPointSearch search);
    QCoro::Task<ApiRendezvousPoints> fetchRendezvousPointsDiff(std::optional<QString> updatedAt,
                                                               std::optional<CancellationToken> cancelToken);
    QCoro::Task<std::shared_ptr<RendezvousPoint>> addRendezvousPoint(AddModifyRendezvousPointEntity entity);
    QCoro::Task<std::shared_ptr<RendezvousPoint>> modifyRendezvousPoint(AddModifyRendezvousPointEntity entity);
    QCoro::Task<void> deleteRendezvousPoint(qint64 id);
    QCoro::Task<ApiBulkDeleteRendezvousPointsResult> bulkDeleteRendezvousPoints(QList<qint64> ids);
    // One file of the kinds 0 to 3 (photo or reference document of a point or of a caution).
    QCoro::Task<FileIds> fileUpload(QString filePath, int fileType);
    // The two steps of registering from an archive; both take up to an hour each way.
    QCoro::Task<ApiUploadResultEntities> fileBulkUpload(QString zipPath, QString userId);
    // fileInfoList: the first step's results as one compact JSON array text. The reply's body is not read.
    QCoro::Task<void> bulkUpload(QString csvPath, QString fileInfoList, QString userId);

private:
    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<RendezvousPointDataSource>> rendezvousPointDataSourceProvider{
    [](Ref ref) { return std::make_shared<RendezvousPointDataSource>(ref.read(dioProvider)); }};

} // namespace hv
