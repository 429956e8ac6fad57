#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "state/provider.h"

class QLabel;

namespace hv {

class BoundDropdown;
class LocationRangeDropdowns;
class RendezvousPointPageState;

// The search conditions of the management page: group, base and fire-headquarters dropdowns, the GPS number,
// name and address boxes, "検索", and the red line when the last search found nothing. It edits the page
// state's conditions; only "検索" searches.
class RendezvousPointSearchArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointSearchArea)

public:
    RendezvousPointSearchArea(ProviderContainer &container, RendezvousPointPageState &state, QWidget *parent = nullptr);
    ~RendezvousPointSearchArea() override;

private:
    // Shows the page state's conditions in the boxes.
    void showConditions();

    ProviderContainer &_container;
    RendezvousPointPageState &_state;
    LocationRangeDropdowns *_range;
    BoundDropdown *_fireHeadquarters;
    QLabel *_noResult;
    QList<QString> _fireHeadquartersList;
    ProviderSubscription _subscription;
};

} // namespace hv
