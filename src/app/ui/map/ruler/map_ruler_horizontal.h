#pragma once

#include "ui/map/ruler/map_ruler.h"

namespace hv {

// The scale ruler along the top of the map area, at left 160 and top 25, 35 high and as long as the
// area's width less 340; hidden unless that is more than 350.
class MapRulerHorizontal final : public MapRuler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapRulerHorizontal)

public:
    explicit MapRulerHorizontal(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapRulerHorizontal() override;
};

} // namespace hv
