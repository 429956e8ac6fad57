/*
 * Declares the calls that read and edit cautions, and a provider that builds them on the client
 * from dioProvider.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/add_modify_caution_entity.h"
#include "model/entity/caution.h"
#include "platform/http/cancellation_token.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The cautions, under the REST base. Creating and changing send the same body; only the method differs.
class CautionDataSource final
{
public:
    explicit CautionDataSource(std::shared_ptr<HttpClient> client);

    // The token is optional and travels with the request; the editing calls below take none, so
    // their callers cannot cancel them through one.
    QCoro::Task<ApiCautions> fetchCautionsDiff(std::optional<QString> updatedAt,
                                               std::optional<CancellationToken> cancelToken);
    QCoro::Task<std::shared_ptr<Caution>> addCaution(AddModifyCautionEntity entity);
    QCoro::Task<std::shared_ptr<Caution>> modifyCaution(AddModifyCautionEntity entity);
    // Finishes without a value: any 2xx reply counts as deleted, whatever its body says.
    QCoro::Task<void> deleteCaution(qint64 cautionId);

private:
    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<CautionDataSource>> cautionDataSourceProvider{
    [](Ref ref) { return std::make_shared<CautionDataSource>(ref.read(dioProvider)); }};

} // namespace hv
