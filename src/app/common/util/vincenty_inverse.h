#pragma once

#include "model/entity/distance_azimuth.h"

namespace hv {

// The geodesic from the first point to the second on the GRS80 ellipsoid by Vincenty's inverse method, in
// decimal degrees (north and east positive). A distance or azimuth that comes out not finite is reported as
// 0, and so are both for two identical points. Allocates nothing unless debug lines are being written.
[[nodiscard]] DistanceAzimuth vincentyInverse(double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace hv
