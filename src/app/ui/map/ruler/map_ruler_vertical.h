#pragma once

#include "ui/map/ruler/map_ruler.h"

namespace hv {

// The scale ruler down the left side of the map area, at left 120 and top 60, 35 wide and as long as
// the area's height less 120; hidden unless that is more than 350.
class MapRulerVertical final : public MapRuler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapRulerVertical)

public:
    explicit MapRulerVertical(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapRulerVertical() override;
};

} // namespace hv
