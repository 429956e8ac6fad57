/*
 * Joins address parts, and GPS number with map page, into display texts.
 */
#include "common/extension/rendezvous_point_extension.h"

#include "model/entity/rendezvous_point.h"

namespace hv {

QString RendezvousPointExtension::fullAddress(const RendezvousPoint &point)
{
    return point.prefectureName.value_or(QString()) + point.cityName.value_or(QString()) +
           point.address.value_or(QString());
}

QString RendezvousPointExtension::gpsNumberAndMapPage(const RendezvousPoint &point)
{
    // The hyphen is unconditional: a point with neither part gives "-".
    return point.gpsNumber.value_or(QString()) + u'-' + point.mapPage.value_or(QString());
}

} // namespace hv
