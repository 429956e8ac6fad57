/*
 * Hands the point or caution of a tapped marker to the function that shows its detail; the shared
 * pointer is dereferenced here, so it must not be null.
 */
#include "ui/map/marker/marker_detail_opener.h"

#include "ui/map/marker/map_marker_detail.h"

namespace hv {

void MarkerDetailOpener::openRendezvousPoint(QWidget *map, ProviderContainer &container,
                                             const std::shared_ptr<RendezvousPoint> &point)
{
    showRendezvousPointDetail(map, container, *point);
}

void MarkerDetailOpener::openCaution(QWidget *map, ProviderContainer &container,
                                     const std::shared_ptr<Caution> &caution)
{
    showCautionDetail(map, container, *caution);
}

} // namespace hv
