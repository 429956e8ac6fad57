#pragma once

#include <vector>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/flight_memo.h"
#include "state/provider_element.h"

namespace hv {

class ProviderContainer;

// The date and base of a past memo; "削除" for cs users online, which closes the view once deleted. It follows
// the signed-in user and the online state.
class FlightMemoViewHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoViewHeader)

public:
    FlightMemoViewHeader(ProviderContainer &container, const FlightMemo &memo, QWidget *parent = nullptr);
    ~FlightMemoViewHeader() override;

private:
    // Builds the row for the user and the online state as they are now.
    void build();
    QCoro::Task<> confirmDeletion();

    ProviderContainer &_container;
    FlightMemo _memo;
    std::vector<ProviderSubscription> _listening;
};

// A past memo read-only in the panel's slot: its remark, its departure and its legs.
class FlightMemoViewPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoViewPage)

public:
    FlightMemoViewPage(ProviderContainer &container, const FlightMemo &memo, QWidget *parent = nullptr);
    ~FlightMemoViewPage() override;
};

} // namespace hv
