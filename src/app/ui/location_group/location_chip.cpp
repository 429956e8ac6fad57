/*
 * A removable chip for one base that reports its removal with the base's id, so a receiver needs
 * no lookup by name.
 */
#include "ui/location_group/location_chip.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kLocationChipIconSize = 18;

} // namespace

LocationChip::LocationChip(qint64 locationId, const QString &name, QWidget *parent)
    : RemovableChip(u"locationChip"_s, name, kLocationChipIconSize, 0, parent), _locationId(locationId)
{
    connect(this, &RemovableChip::removeRequested, this, [this] { emit tapped(_locationId); });
}

LocationChip::~LocationChip() = default;

} // namespace hv
