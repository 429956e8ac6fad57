#include "common/util/heli_speed.h"

#include <QString>

namespace hv {

// Rounded through its four-decimal text, so that the value matches the one the crews' tables show.
double HeliSpeed::ktTokilometerPerHour(double kt)
{
    return QString::number(kt * 1.852, 'f', 4).toDouble();
}

} // namespace hv
