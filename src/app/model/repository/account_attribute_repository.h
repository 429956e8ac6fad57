/*
 * Declares the interface through which account attributes are read and changed, its
 * implementation, and the provider that joins them. Callers read the provider and hold the
 * interface, while the implementation forwards to one data source. Outcomes arrive asynchronously
 * as a Result, so a caller awaits the task and then checks for success.
 */
#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/account_attribute_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Server access for account attributes.
class AccountAttributeRepository
{
public:
    virtual ~AccountAttributeRepository() = default;

    // The reply's attributes, [] when it has none.
    virtual QCoro::Task<Result<QList<AccountAttribute>>> fetchAccountAttributes() = 0;
    // The first attribute of the reply; none when it lists none.
    virtual QCoro::Task<Result<std::optional<AccountAttribute>>>
    fetchAccountAttribute(qint64 accountAttributeId, std::optional<QString> userId = std::nullopt) = 0;
    // Success carries the attribute that the data source returned, which a caller can use in place
    // of the entity it sent.
    virtual QCoro::Task<Result<AccountAttribute>> addAccountAttribute(AddAccountAttributeEntity entity) = 0;
    virtual QCoro::Task<Result<AccountAttribute>> modifyAccountAttribute(EditingAccountAttributeEntity entity) = 0;
    // Success carries no value, so the id passed in is what identifies the removed record to the
    // caller.
    virtual QCoro::Task<Result<void>> deleteAccountAttribute(qint64 accountAttributeId) = 0;

protected:
    // Declared explicitly because the deleted copy and move constructors below suppress the
    // implicit default constructor.
    AccountAttributeRepository() = default;
    Q_DISABLE_COPY_MOVE(AccountAttributeRepository)
};

class AccountAttributeRepositoryImpl final : public AccountAttributeRepository
{
public:
    explicit AccountAttributeRepositoryImpl(Ref ref);

    QCoro::Task<Result<QList<AccountAttribute>>> fetchAccountAttributes() override;
    // Default arguments follow the static type of the call, so this default must stay equal to the
    // one in the interface.
    QCoro::Task<Result<std::optional<AccountAttribute>>>
    fetchAccountAttribute(qint64 accountAttributeId, std::optional<QString> userId = std::nullopt) override;
    QCoro::Task<Result<AccountAttribute>> addAccountAttribute(AddAccountAttributeEntity entity) override;
    QCoro::Task<Result<AccountAttribute>> modifyAccountAttribute(EditingAccountAttributeEntity entity) override;
    QCoro::Task<Result<void>> deleteAccountAttribute(qint64 accountAttributeId) override;

private:
    LazyDataSource<AccountAttributeDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<AccountAttributeRepository>> accountAttributeRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<AccountAttributeRepository> {
        return std::make_shared<AccountAttributeRepositoryImpl>(ref);
    }};

} // namespace hv
