#pragma once

#include <array>

#include <QWidget>

#include "state/provider_element.h"
#include "ui/common/menu/dms_field_box.h"
#include "ui/common/menu/search_coordinate/search_coordinate_view.h"
#include "ui/flight_memo/flight_memo_edit_coordinate_notifier.h"

class QLineEdit;

namespace hv {

class GradientButton;
class ProviderContainer;

// The name of the coordinate destination and "登録". The name starts as the picked entry's (empty for a
// new entry) and comes back whenever the page builds with the field empty; shouldClearPointName empties it
// once. Finishing the name (Enter or leaving the field) marks the page edited.
class FlightMemoEditCoordinateHeaderView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoEditCoordinateHeaderView)

public:
    explicit FlightMemoEditCoordinateHeaderView(ProviderContainer &container, QWidget *parent = nullptr);
    ~FlightMemoEditCoordinateHeaderView() override;

    // The page's build.
    void build();
    void setRegisterEnabled(bool enabled);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearNameIfAsked();

    ProviderContainer &_container;
    QLineEdit *_name;
    GradientButton *_register;
    bool _listening = false;
    ProviderSubscription _clear;
};

// The "座標検索" tab of the destination search: the header, then north latitude and east longitude in
// degrees, minutes and seconds as dropdowns or digit boxes, "リセット" and "検索", which only pins the point.
// Holds the page's state, so each pick starts afresh. A build (on show and when a field is replaced or the
// mode changes) fills the fields while the user has not touched them; typing does not build.
class FlightMemoEditCoordinatePage final : public CoordinateEntryView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoEditCoordinatePage)

public:
    explicit FlightMemoEditCoordinatePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~FlightMemoEditCoordinatePage() override;

protected:
    void build() override;
    [[nodiscard]] CoordinateEntryActions &entry() const override;
    [[nodiscard]] bool isDigitBox(const QWidget *focused) const override;

private:
    void showFlags(const FlightMemoEditCoordinateState &state);
    [[nodiscard]] FlightMemoEditCoordinateNotifier &notifier() const;

    ProviderContainer &_container;
    ProviderSubscription _state;
    FlightMemoEditCoordinateHeaderView *_header = nullptr;
};

} // namespace hv
