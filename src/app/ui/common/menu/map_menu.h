#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointF>
#include <QRectF>

#include "common/constant/user_role.h"
#include "state/provider_element.h"
#include "ui/common/kit/ink_button.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"

class QPainter;

namespace hv {

class MapMenuNetworkStatusItem;
class MenuNotifier;
class ProviderContainer;

// One button of the rail: an icon centred in a 56 x 32 box at its top, the label (if any) below. A
// disabled button draws in the colour it is given, which the rail sets to its background to hide it.
class MapMenuEntry final : public InkButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapMenuEntry)

public:
    MapMenuEntry(char16_t icon, int iconSize, const QString &label, QWidget *parent = nullptr);
    ~MapMenuEntry() override;

    [[nodiscard]] const QColor &contentColour() const { return _colour; }
    void setContentColour(const QColor &colour);
    // The icon's box, in this button's coordinates.
    [[nodiscard]] QRect indicatorBox() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t _icon;
    int _iconSize;
    QColor _colour;
    QIcon _drawnIcon;
};

// The rail's selection marker: one rounded bar with fixed corners around an origin, the top-left of the
// selected entry's icon box. It reaches left of that box past the rail's edge, which cuts off its outer
// half.
struct MenuIndicator final {
    MenuIndicator() = delete;

    [[nodiscard]] static QRectF rect(QPointF origin);
    static void paint(QPainter &painter, QPointF origin);
};

// The narrow navigation rail: the button that opens the extended menu, then "検索", "運航管理" (general and
// cs users) and "データ同期" (disabled offline, and always for emergency users), and the connection status
// at its foot. The entry of the panel state when it was built is marked.
class MapMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapMenu)

public:
    static constexpr int kWidth = 80;

    explicit MapMenu(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapMenu() override;

    [[nodiscard]] std::optional<int> selectedIndex() const { return _selected; }
    [[nodiscard]] const QList<MapMenuEntry *> &entries() const { return _entries; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showEntries();
    void enableSync();

    ProviderContainer &_container;
    ProviderSubscription _notifierLink;
    std::shared_ptr<MenuNotifier> _notifier;
    ProviderSubscription _user;
    ProviderSubscription _online;
    StackMenuState _state;
    UserRole _role = UserRole::general;
    std::optional<int> _selected;
    QList<MapMenuEntry *> _entries;
    MapMenuEntry *_sync = nullptr;
    MapMenuNetworkStatusItem *_status;
};

} // namespace hv
