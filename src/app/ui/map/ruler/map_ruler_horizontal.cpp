/*
 * Fixes the shared ruler to the horizontal orientation and names the widget.
 */
#include "ui/map/ruler/map_ruler_horizontal.h"

using namespace Qt::StringLiterals;

namespace hv {

MapRulerHorizontal::MapRulerHorizontal(ProviderContainer &container, QWidget *parent)
    : MapRuler(container, Qt::Horizontal, parent)
{
    setObjectName(u"mapRulerHorizontal"_s);
    // Gives the ruler its first geometry and ticks.
    sync();
}

MapRulerHorizontal::~MapRulerHorizontal() = default;

} // namespace hv
