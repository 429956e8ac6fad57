/*
 * Hands the given fetch function on to its ServerListNotifier base.
 */
#include "state/location_notifier.h"

namespace hv {

LocationNotifier::LocationNotifier(Fetch fetch) : ServerListNotifier(std::move(fetch)) {}

LocationNotifier::~LocationNotifier() = default;

} // namespace hv
