#include "ui/map/marker/map_marker_detail.h"

#include "model/entity/caution.h"
#include "model/entity/rendezvous_point.h"

namespace hv {

void showRendezvousPointDetail(QWidget *, ProviderContainer &, const RendezvousPoint &) {}

void showCautionDetail(QWidget *, ProviderContainer &, const Caution &) {}

} // namespace hv
