/*
 * Fixes the shared ruler to the vertical orientation and names the widget.
 */
#include "ui/map/ruler/map_ruler_vertical.h"

using namespace Qt::StringLiterals;

namespace hv {

MapRulerVertical::MapRulerVertical(ProviderContainer &container, QWidget *parent)
    : MapRuler(container, Qt::Vertical, parent)
{
    setObjectName(u"mapRulerVertical"_s);
    // Gives the ruler its first geometry and ticks.
    sync();
}

MapRulerVertical::~MapRulerVertical() = default;

} // namespace hv
