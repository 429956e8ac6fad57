#pragma once

#include <memory>

#include "common/constant/detail_rendezvous_point_page_type.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"
#include "ui/rendezvous_point/detail_over_map_frame.h"

namespace hv {

// The rendezvous-point detail: the point's name; its close button lowers isShowDetailRendezvousPointPageProvider,
// clears the map's selected point and closes the detail.
class DetailRendezvousPointPage final : public DetailOverMapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailRendezvousPointPage)

public:
    DetailRendezvousPointPage(ProviderContainer &container, std::shared_ptr<const RendezvousPoint> point,
                              std::shared_ptr<const User> user, DetailRendezvousPointPageType type,
                              QWidget *parent = nullptr);
    ~DetailRendezvousPointPage() override;

    [[nodiscard]] const std::shared_ptr<const RendezvousPoint> &point() const { return _point; }
    [[nodiscard]] DetailRendezvousPointPageType type() const { return _type; }

protected:
    void onClose() override;

private:
    std::shared_ptr<const RendezvousPoint> _point;
    std::shared_ptr<const User> _user;
    DetailRendezvousPointPageType _type;
};

} // namespace hv
