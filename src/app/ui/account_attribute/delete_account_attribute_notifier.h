#pragma once

#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

class AccountAttributeRepository;

// Deletes one attribute; data (without content) when done, or the refusal as the error.
class DeleteAccountAttributeNotifier final : public RequestNotifier<std::monostate>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteAccountAttributeNotifier)

public:
    explicit DeleteAccountAttributeNotifier(Ref ref);
    ~DeleteAccountAttributeNotifier() override;

    QCoro::Task<> deleteAccountAttribute(qint64 accountAttributeId);

private:
    std::shared_ptr<AccountAttributeRepository> _repository;
};

// Lives while its dialog is open.
inline constexpr NotifierProvider<DeleteAccountAttributeNotifier> deleteAccountAttributeProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
