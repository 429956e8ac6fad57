#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/system_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// The version check, with the fresh token passed explicitly since no session exists yet.
class SystemRepository
{
public:
    virtual ~SystemRepository() = default;

    // Asks for environment 1, with the token as the bearer where the bearer rule allows it.
    virtual QCoro::Task<Result<AppVersion>> fetchAppVersion(QString token, QString appVersion) = 0;

protected:
    SystemRepository() = default;
    Q_DISABLE_COPY_MOVE(SystemRepository)
};

class SystemRepositoryImpl final : public SystemRepository
{
public:
    explicit SystemRepositoryImpl(Ref ref);

    QCoro::Task<Result<AppVersion>> fetchAppVersion(QString token, QString appVersion) override;

private:
    LazyDataSource<SystemDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<SystemRepository>> systemRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<SystemRepository> { return std::make_shared<SystemRepositoryImpl>(ref); }};

} // namespace hv
