#pragma once

#include <QString>

namespace hv {

struct RendezvousPoint;
struct User;

// "124 / 6.7nm 12.4km / 5分": bearing, distance and flight time from the user's base to the point, for general and
// cs users; "-" for every other role. A missing base, position or speed counts as 0, and a distance that cannot
// be solved as 0.0nm 0.0km; the minutes are rounded half away from zero.
[[nodiscard]] QString bearingDistanceTimeText(const User &user, const RendezvousPoint &point);

} // namespace hv
