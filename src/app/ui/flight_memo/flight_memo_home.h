#pragma once

#include <vector>

#include <QWidget>

#include "state/provider_element.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

class QHBoxLayout;
class QVBoxLayout;

namespace hv {

class ProviderContainer;
class SlidingSegmentedControl;

// The flight memo panel beside the rail: the tabs "運航情報" (today's memo) and "運航一覧" (the past ones) over
// a 396 px column, and right of it the slot of visibleWidgetProvider. Its width follows the slot.
class FlightMemoHome final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoHome)

public:
    explicit FlightMemoHome(ProviderContainer &container, QWidget *parent = nullptr);
    ~FlightMemoHome() override;

signals:
    // The slot came, went or changed: the panel's width is another now.
    void widthChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showTab(FlightMemoMenu menu);
    void showSlot(const FlightMemoSubPage &page);

    ProviderContainer &_container;
    SlidingSegmentedControl *_tabs;
    QVBoxLayout *_column;
    QHBoxLayout *_row;
    QWidget *_tab = nullptr;
    QWidget *_slot = nullptr;
    std::vector<ProviderSubscription> _listening;
};

} // namespace hv
