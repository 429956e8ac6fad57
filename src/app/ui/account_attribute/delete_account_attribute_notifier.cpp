/*
 * Passes an attribute's id to the repository's delete call and lets request() publish the outcome;
 * success carries no value, so it is mapped to an empty monostate.
 */
#include "ui/account_attribute/delete_account_attribute_notifier.h"

#include "model/repository/account_attribute_repository.h"

namespace hv {

DeleteAccountAttributeNotifier::DeleteAccountAttributeNotifier(Ref ref)
    : RequestNotifier(State::data({})), _repository(ref.read(accountAttributeRepositoryProvider))
{}

DeleteAccountAttributeNotifier::~DeleteAccountAttributeNotifier() = default;

QCoro::Task<> DeleteAccountAttributeNotifier::deleteAccountAttribute(qint64 accountAttributeId)
{
    // The local shared_ptr keeps the repository alive across the suspension, independently of this
    // notifier.
    const std::shared_ptr<AccountAttributeRepository> repository = _repository;
    QCoro::Task<Result<void>> call = repository->deleteAccountAttribute(accountAttributeId);
    co_await request(repository, std::move(call), [] { return std::monostate{}; });
}

} // namespace hv
