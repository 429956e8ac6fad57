#pragma once

#include <QtGlobal>

#include "state/provider.h"

namespace hv {

// Change announcements. A layer that changed stored data of one kind bumps that kind's announcement; the
// providers that show the kind watch it and reload, whatever layer they sit in. The writer so knows none of
// its readers: the update of the offline store reloads a screen's list without declaring anything of the
// screen. An announcement is a bare counter. It goes with its last watcher, a bump that nobody hears does
// nothing, and watching it never holds the watcher: it keeps no provider alive.
using ChangeAnnouncement = StateProvider<quint64>;

namespace announcement_detail {
inline quint64 none(Ref)
{
    return 0;
}
} // namespace announcement_detail

inline constexpr ChangeAnnouncement rendezvousPointsChangedProvider{&announcement_detail::none,
                                                                    ProviderLifetime::autoDispose};
inline constexpr ChangeAnnouncement cautionsChangedProvider{&announcement_detail::none, ProviderLifetime::autoDispose};
inline constexpr ChangeAnnouncement flightMemosChangedProvider{&announcement_detail::none,
                                                               ProviderLifetime::autoDispose};
// The bases.
inline constexpr ChangeAnnouncement locationsChangedProvider{&announcement_detail::none, ProviderLifetime::autoDispose};
inline constexpr ChangeAnnouncement locationGroupsChangedProvider{&announcement_detail::none,
                                                                  ProviderLifetime::autoDispose};
// The local database as a whole: a fill replaced every collection, perhaps with another company's data.
// Bumping it bumps every kind above as well.
inline constexpr ChangeAnnouncement localDbChangedProvider{&announcement_detail::none, ProviderLifetime::autoDispose};

// Tells the watchers of the announcement that their data changed: those in use reload at once, the others at
// their next read.
void announceChange(ProviderContainer &container, const ChangeAnnouncement &announcement);

} // namespace hv
