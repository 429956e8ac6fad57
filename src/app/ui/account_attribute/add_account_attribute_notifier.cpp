/*
 * Sends a new attribute to the repository and lets the base class's request() turn the call's
 * outcome into this notifier's state, starting from data that holds nullopt.
 */
#include "ui/account_attribute/add_account_attribute_notifier.h"

#include <utility>

#include "model/repository/account_attribute_repository.h"

namespace hv {

AddAccountAttributeNotifier::AddAccountAttributeNotifier(Ref ref)
    : RequestNotifier(State::data(std::nullopt)), _repository(ref.read(accountAttributeRepositoryProvider))
{}

AddAccountAttributeNotifier::~AddAccountAttributeNotifier() = default;

QCoro::Task<> AddAccountAttributeNotifier::addAccountAttribute(AddAccountAttributeEntity entity)
{
    // This copy lives in the coroutine's frame and keeps the repository alive until the request
    // ends, even if the notifier goes first.
    const std::shared_ptr<AccountAttributeRepository> repository = _repository;
    QCoro::Task<Result<AccountAttribute>> call = repository->addAccountAttribute(std::move(entity));
    co_await request(repository, std::move(call), [](const AccountAttribute &saved) { return std::optional(saved); });
}

} // namespace hv
