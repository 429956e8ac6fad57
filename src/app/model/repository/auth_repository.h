#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/auth_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// The token request of the online login.
class AuthRepository
{
public:
    virtual ~AuthRepository() = default;

    virtual QCoro::Task<Result<Auth>> postAuth(QString companyId, QString username, QString password) = 0;

protected:
    AuthRepository() = default;
    Q_DISABLE_COPY_MOVE(AuthRepository)
};

// Sends the password grant with the program's client id and the installation's client secret.
class AuthRepositoryImpl final : public AuthRepository
{
public:
    static constexpr QStringView kClientId = u"totc-unhrck-krbk-mmi";

    explicit AuthRepositoryImpl(Ref ref);

    QCoro::Task<Result<Auth>> postAuth(QString companyId, QString username, QString password) override;

private:
    LazyDataSource<AuthDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<AuthRepository> { return std::make_shared<AuthRepositoryImpl>(ref); }};

} // namespace hv
