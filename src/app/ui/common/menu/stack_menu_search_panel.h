#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "state/provider_element.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"

namespace hv {

class ProviderContainer;
class SlidingSegmentedControl;

// The search panel beside the rail: the tabs "RP検索", "住所検索" and "座標検索" across the top and the open
// tab's content below. It watches the open tab while it exists, so the tab is remembered while the panel
// is open.
class StackMenuSearchPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackMenuSearchPanel)

public:
    static constexpr int kWidth = 400;

    StackMenuSearchPanel(ProviderContainer &container, std::function<void()> onTapResetButton,
                         QWidget *parent = nullptr);
    ~StackMenuSearchPanel() override;

    [[nodiscard]] SlidingSegmentedControl *tabs() const { return _tabs; }
    // The open tab's content.
    [[nodiscard]] QWidget *content() const { return _content; }

private:
    void showTab(SegmentMenuState tab);

    ProviderContainer &_container;
    std::function<void()> _onTapResetButton;
    ProviderSubscription _tab;
    SlidingSegmentedControl *_tabs;
    QPointer<QWidget> _content;
};

} // namespace hv
