/*
 * Supplies the attribute list's notifier with its fetch function: the builder reads the repository
 * through the ref and wraps its list call in a lambda, which the constructor passes on to the base
 * list class.
 */
#include "ui/account_attribute/account_attribute_notifier.h"

#include <utility>

#include "model/repository/account_attribute_repository.h"

namespace hv {

AccountAttributeNotifier::AccountAttributeNotifier(Fetch fetch) : ServerListNotifier(std::move(fetch)) {}

AccountAttributeNotifier::~AccountAttributeNotifier() = default;

namespace account_attribute_detail {

std::unique_ptr<AccountAttributeNotifier> buildAccountAttributeNotifier(Ref ref)
{
    // The lambda holds its own shared_ptr, so the repository lives as long as the fetch function
    // does.
    const std::shared_ptr<AccountAttributeRepository> repository = ref.read(accountAttributeRepositoryProvider);
    return std::make_unique<AccountAttributeNotifier>([repository] { return repository->fetchAccountAttributes(); });
}

} // namespace account_attribute_detail

} // namespace hv
