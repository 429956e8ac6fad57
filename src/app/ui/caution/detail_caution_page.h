#pragma once

#include <functional>
#include <memory>

#include "model/entity/caution.h"
#include "ui/rendezvous_point/detail_over_map_frame.h"

class QMenu;
class QToolButton;

namespace hv {

// The caution detail. For now it shows the caution's name. A cs user who is online (the role the map read
// from the preferences after its first frame) gets a menu with "編集" and "削除": each lowers
// isShowDetailCautionProvider, closes the detail, then runs the map's edit or delete action. The close button
// lowers the flag and closes the detail.
class DetailCautionPage final : public DetailOverMapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailCautionPage)

public:
    DetailCautionPage(ProviderContainer &container, std::shared_ptr<const Caution> caution,
                      std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent = nullptr);
    ~DetailCautionPage() override;

    [[nodiscard]] const std::shared_ptr<const Caution> &caution() const { return _caution; }

private:
    void updateMenu();
    // Lowers the flag and closes the detail, then runs the action: the detail is gone by then.
    void closeThen(const std::function<void()> &action);

    std::shared_ptr<const Caution> _caution;
    std::function<void()> _onEdit;
    std::function<void()> _onDelete;
    QToolButton *_menuButton;
    QMenu *_menu;
    ProviderSubscription _role;
    ProviderSubscription _online;
};

} // namespace hv
