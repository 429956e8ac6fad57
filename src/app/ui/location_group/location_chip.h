#pragma once

#include "ui/common/removable_chip.h"

namespace hv {

// One chosen base of the group form: its name and a close mark on a rounded chip. A click anywhere on the
// chip removes the base, so `tapped` stands for the whole chip.
class LocationChip final : public RemovableChip
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationChip)

public:
    LocationChip(qint64 locationId, const QString &name, QWidget *parent = nullptr);
    ~LocationChip() override;

    [[nodiscard]] qint64 locationId() const { return _locationId; }

signals:
    void tapped(qint64 locationId);

private:
    qint64 _locationId;
};

} // namespace hv
