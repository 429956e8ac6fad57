#pragma once

#include <functional>

#include "ui/common/menu/menu_entry_button.h"

namespace hv {

// An entry of the management side menu. The entry whose title is the current screen's is drawn in the
// selection colour with a marker bar at its left edge, and does not react to taps; the others run their
// action.
class MainMenuItem final : public MenuEntryButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenuItem)

public:
    MainMenuItem(char16_t icon, const QString &title, std::function<void()> onTap, const QString &currentTitle,
                 QWidget *parent = nullptr);
    ~MainMenuItem() override;

    [[nodiscard]] bool isCurrent() const { return _current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _current;
};

} // namespace hv
