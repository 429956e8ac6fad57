#pragma once

#include <functional>

#include <QWidget>

#include "state/route_stack.h"

namespace hv {

class Navigator;

// The round button at the bottom right of the map that opens the caution registration. Pressed, it runs
// onOpen and shows its choice as a route over the whole window: "注意情報登録" (onCautionRegistration) and
// "閉じる" (onClose), each closing exactly that route. Only these two close it.
class MapFloatMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapFloatMenu)

public:
    static constexpr int kSize = 80;
    static constexpr int kRightMargin = 48;
    static constexpr int kBottomMargin = 24;

    MapFloatMenu(std::function<void()> onOpen, std::function<void()> onClose,
                 std::function<void()> onCautionRegistration, QWidget *parent = nullptr);
    ~MapFloatMenu() override;

    // The open choice's route; a null handle while none is open.
    [[nodiscard]] const RouteHandle &choice() const { return _choice; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void closeChoice();
    void place();

    std::function<void()> _onOpen;
    std::function<void()> _onClose;
    std::function<void()> _onCautionRegistration;
    RouteHandle _choice;
};

} // namespace hv
