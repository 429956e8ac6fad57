#include "state/change_announcements.h"

#include <array>

namespace hv {

namespace {

void bump(ProviderContainer &container, const ChangeAnnouncement &announcement)
{
    // Without a state nobody watches it; creating one would only make it go again.
    if (container.exists(announcement)) {
        container.set(announcement, container.read(announcement) + 1);
    }
}

} // namespace

void announceChange(ProviderContainer &container, const ChangeAnnouncement &announcement)
{
    if (&announcement == &localDbChangedProvider) {
        for (const ChangeAnnouncement *kind :
             std::array{&rendezvousPointsChangedProvider, &cautionsChangedProvider, &flightMemosChangedProvider,
                        &locationsChangedProvider, &locationGroupsChangedProvider}) {
            bump(container, *kind);
        }
    }
    bump(container, announcement);
}

} // namespace hv
