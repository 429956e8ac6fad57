#pragma once

#include <memory>

#include <QList>

#include "model/entity/location.h"
#include "ui/rendezvous_point/rendezvous_point_form_column.h"

class QComboBox;
class QLabel;

namespace hv {

// The rendezvous-point form's left column: the base ("拠点名") with its management code, the name, the phone
// number, the surface, the elevation beside the status, the address and the bubble colour. The base dropdown
// offers the state's bases, and shows a base outside them (a point of another group's base) as one more item.
class RendezvousPointFormLeftColumn final : public RendezvousPointFormColumn
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointFormLeftColumn)

public:
    explicit RendezvousPointFormLeftColumn(ProviderContainer &container, QWidget *parent = nullptr);
    ~RendezvousPointFormLeftColumn() override;

protected:
    void refresh() override;

private:
    QComboBox *_base;
    QList<std::shared_ptr<Location>> _bases;
    QLabel *_managementCode;
};

} // namespace hv
