#pragma once

#include <QWidget>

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

// Removes the flight-memo pin: both of its coordinates go back to nothing.
void clearFlightMemoLatLon(ProviderContainer &container);

} // namespace hv
