/*
 * Declares the account link interface, its implementation and the provider that hands out the
 * implementation as the interface. Links are looked up and deleted by user id, and the
 * implementation keeps no links of its own, so a caller that needs current data fetches again.
 */
#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/account_link_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Server access for the links between users and account attributes.
class AccountLinkRepository
{
public:
    virtual ~AccountLinkRepository() = default;

    // The reply's links, [] when it has none.
    virtual QCoro::Task<Result<QList<AccountLink>>> fetchAccountLinks() = 0;
    // The user's link; none when the reply lists none.
    virtual QCoro::Task<Result<std::optional<AccountLink>>> fetchAccountLink(QString userId) = 0;
    // Success brings back no link. A caller that needs the stored record has to fetch it
    // afterwards.
    virtual QCoro::Task<Result<void>> addAccountLink(AddAccountLinkEntity entity) = 0;
    virtual QCoro::Task<Result<void>> deleteAccountLink(QString userId) = 0;

protected:
    AccountLinkRepository() = default;
    Q_DISABLE_COPY_MOVE(AccountLinkRepository)
};

class AccountLinkRepositoryImpl final : public AccountLinkRepository
{
public:
    explicit AccountLinkRepositoryImpl(Ref ref);

    QCoro::Task<Result<QList<AccountLink>>> fetchAccountLinks() override;
    QCoro::Task<Result<std::optional<AccountLink>>> fetchAccountLink(QString userId) override;
    QCoro::Task<Result<void>> addAccountLink(AddAccountLinkEntity entity) override;
    QCoro::Task<Result<void>> deleteAccountLink(QString userId) override;

private:
    LazyDataSource<AccountLinkDataSource> _dataSource;
};

// The explicit return type converts the implementation's pointer to the interface's, which keeps
// dependents free of the concrete class.
inline constexpr Provider<std::shared_ptr<AccountLinkRepository>> accountLinkRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<AccountLinkRepository> { return std::make_shared<AccountLinkRepositoryImpl>(ref); }};

} // namespace hv
