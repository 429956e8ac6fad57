#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/account_attribute.h"
#include "model/entity/add_account_attribute_entity.h"
#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

class AccountAttributeRepository;

// Registers an attribute: data without value until the first save, then loading, then the saved attribute
// or the error.
class AddAccountAttributeNotifier final : public RequestNotifier<std::optional<AccountAttribute>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAccountAttributeNotifier)

public:
    explicit AddAccountAttributeNotifier(Ref ref);
    ~AddAccountAttributeNotifier() override;

    QCoro::Task<> addAccountAttribute(AddAccountAttributeEntity entity);

private:
    std::shared_ptr<AccountAttributeRepository> _repository;
};

// Lives while its dialog is open.
inline constexpr NotifierProvider<AddAccountAttributeNotifier> addAccountAttributeNotifierProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
