#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QWidget>

#include "common/constant/menu_title.h"
#include "state/provider_element.h"

class QCheckBox;
class QVBoxLayout;

namespace hv {

class MenuEntryButton;
class MenuNotifier;
class ProviderContainer;

// The wide menu that takes the rail's place: a close button and the logo, one entry per menu entry of the
// user (the data sync with its "住所マスタ更新" check box), empty entries up to four, and the logout entry
// at the foot. onTapSyncData runs first when the data sync is chosen.
class MapExtendedMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapExtendedMenu)

public:
    static constexpr int kWidth = 248;

    MapExtendedMenu(ProviderContainer &container, std::function<void()> onTapSyncData, QWidget *parent = nullptr);
    ~MapExtendedMenu() override;

    // The entries in order, the empty ones included.
    [[nodiscard]] const QList<MenuEntryButton *> &entries() const { return _shown; }
    // The data sync's check box, or nullptr while the entry is not offered.
    [[nodiscard]] QCheckBox *addressUpdateCheckBox() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showEntries(const QList<MenuTitle> &menus);
    MenuEntryButton *syncEntry();

    ProviderContainer &_container;
    std::function<void()> _onTapSyncData;
    ProviderSubscription _notifierLink;
    std::shared_ptr<MenuNotifier> _notifier;
    ProviderSubscription _menus;
    ProviderSubscription _addressUpdate;
    QVBoxLayout *_entries = nullptr;
    QList<MenuEntryButton *> _shown;
};

} // namespace hv
