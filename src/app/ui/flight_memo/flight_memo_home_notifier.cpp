#include "ui/flight_memo/flight_memo_home_notifier.h"

namespace hv {

void openDestinationSearchResults(ProviderContainer &)
{
    // The flight memo panel has no destination results to show yet.
}

} // namespace hv
