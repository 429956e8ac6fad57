/*
 * Hands the given fetch function on to the ServerListNotifier base.
 */
#include "state/location_group_notifier.h"

namespace hv {

LocationGroupNotifier::LocationGroupNotifier(Fetch fetch) : ServerListNotifier(std::move(fetch)) {}

LocationGroupNotifier::~LocationGroupNotifier() = default;

} // namespace hv
