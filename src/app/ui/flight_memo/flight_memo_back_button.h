#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The title of a sub-page of the flight memo panel with a back arrow at its left; the arrow closes the slot
// and ends any pick without change.
class FlightMemoBackButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoBackButton)

public:
    FlightMemoBackButton(ProviderContainer &container, const QString &title, QWidget *parent = nullptr);
    ~FlightMemoBackButton() override;
};

} // namespace hv
