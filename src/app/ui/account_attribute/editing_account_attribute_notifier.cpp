/*
 * Sends a changed attribute to the repository and lets request() publish the outcome. The state
 * starts as data holding nullopt, and a successful save replaces it with the attribute that the
 * repository returned.
 */
#include "ui/account_attribute/editing_account_attribute_notifier.h"

#include <utility>

#include "model/repository/account_attribute_repository.h"

namespace hv {

EditingAccountAttributeNotifier::EditingAccountAttributeNotifier(Ref ref)
    : RequestNotifier(State::data(std::nullopt)), _repository(ref.read(accountAttributeRepositoryProvider))
{}

EditingAccountAttributeNotifier::~EditingAccountAttributeNotifier() = default;

QCoro::Task<> EditingAccountAttributeNotifier::editAccountAttribute(EditingAccountAttributeEntity entity)
{
    // Held in the coroutine's frame, this copy keeps the repository alive until the request
    // finishes, whatever happens to the notifier.
    const std::shared_ptr<AccountAttributeRepository> repository = _repository;
    QCoro::Task<Result<AccountAttribute>> call = repository->modifyAccountAttribute(std::move(entity));
    co_await request(repository, std::move(call), [](const AccountAttribute &saved) { return std::optional(saved); });
}

} // namespace hv
