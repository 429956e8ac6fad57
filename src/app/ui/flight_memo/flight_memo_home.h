#pragma once

#include <QWidget>

#include "ui/flight_memo/flight_memo_home_notifier.h"

namespace hv {

class ProviderContainer;

// The flight memo panel beside the rail: today's memo and the past ones. For now an empty panel of its
// width.
class FlightMemoHome final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoHome)

public:
    explicit FlightMemoHome(ProviderContainer &container, QWidget *parent = nullptr);
    ~FlightMemoHome() override;
};

} // namespace hv
