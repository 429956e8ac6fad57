#pragma once

#include <memory>

#include "state/provider.h"

class QWidget;

namespace hv {

struct Caution;
struct RendezvousPoint;

// Opens the detail of a tapped marker over the map (showRendezvousPointDetail, showCautionDetail). The marker
// notifier's tap rule sets the selection and the check flags first. Tests replace it to see what a tap opens.
class MarkerDetailOpener
{
public:
    MarkerDetailOpener() = default;
    virtual ~MarkerDetailOpener() = default;
    Q_DISABLE_COPY_MOVE(MarkerDetailOpener)

    virtual void openRendezvousPoint(QWidget *map, ProviderContainer &container,
                                     const std::shared_ptr<RendezvousPoint> &point);
    virtual void openCaution(QWidget *map, ProviderContainer &container, const std::shared_ptr<Caution> &caution);
};

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<MarkerDetailOpener>> markerDetailOpenerProvider{
    [](Ref) { return std::make_shared<MarkerDetailOpener>(); }};

} // namespace hv
