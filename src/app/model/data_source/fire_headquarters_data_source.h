#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/fire_headquarters.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The names of the fire headquarters serving a base, or those of a prefecture.
class FireHeadquartersDataSource final
{
public:
    explicit FireHeadquartersDataSource(std::shared_ptr<HttpClient> client);

    QCoro::Task<FireHeadquarters> fetchFireHeadquartersFromLocation(qint64 locationId);
    // The code is sent as it is, leading zero included.
    QCoro::Task<FireHeadquarters> fetchFireHeadquartersFromPrefecture(QString prefectureCode);

private:
    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<FireHeadquartersDataSource>> fireHeadquartersDataSourceProvider{
    [](Ref ref) { return std::make_shared<FireHeadquartersDataSource>(ref.read(dioProvider)); }};

} // namespace hv
