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

// Changes an attribute: data without value until the first save, then loading, then the saved attribute or
// the error.
class EditingAccountAttributeNotifier final : public RequestNotifier<std::optional<AccountAttribute>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingAccountAttributeNotifier)

public:
    explicit EditingAccountAttributeNotifier(Ref ref);
    ~EditingAccountAttributeNotifier() override;

    QCoro::Task<> editAccountAttribute(EditingAccountAttributeEntity entity);

private:
    std::shared_ptr<AccountAttributeRepository> _repository;
};

// Lives while its dialog is open.
inline constexpr NotifierProvider<EditingAccountAttributeNotifier> editingAccountAttributeNotifierProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
