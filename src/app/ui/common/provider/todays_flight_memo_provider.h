#pragma once

#include "state/provider.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"

namespace hv {

// Whether today's flight memo can be made (currentFlightMemoOf says when not). A memo that cannot be made is no
// error where a screen offers to add to it: that screen goes without its add button. Listening keeps today's memo
// alive.
inline constexpr Provider<bool> todaysFlightMemoAvailableProvider{[](Ref ref) {
                                                                      try {
                                                                          (void)ref.watch(
                                                                              currentFlightMemoNotifierProvider);
                                                                          return true;
                                                                      } catch (...) {
                                                                          return false;
                                                                      }
                                                                  },
                                                                  ProviderLifetime::autoDispose};

} // namespace hv
