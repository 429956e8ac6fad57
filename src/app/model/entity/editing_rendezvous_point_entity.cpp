/*
 * Builds the form state for a stored point as a new record, leaving the object it is called on
 * unchanged. Values come from the point, the base is handed in by the caller, and two fields carry
 * over from the current state. The coordinates are first split into degree, minute and second
 * parts.
 */
#include "model/entity/editing_rendezvous_point_entity.h"

#include "model/entity/deg_min_sec_parts.h"

namespace hv {

EditingRendezvousPointEntity EditingRendezvousPointEntity::filledFrom(const RendezvousPoint &point,
                                                                      std::shared_ptr<Location> base) const
{
    const DegMinSecParts latitude = DegMinSecParts::of(point.latitudeDms);
    const DegMinSecParts longitude = DegMinSecParts::of(point.longitudeDms);
    // Designated initializers must follow the declaration order of the struct, and a field left
    // out here would silently take its default instead of the point's value. The unqualified
    // isDuplicatedGpsNumber and locations on the right are this object's own members.
    return EditingRendezvousPointEntity{
        .isReadyToSend = false,
        .isDuplicatedGpsNumber = isDuplicatedGpsNumber,
        .rendezvousPointId = point.rendezvousPointId,
        .rendezvousPointStatus = rendezvousPointStatusFrom(point.rendezvousPointStatus),
        .registerDate = point.registeredAt,
        .adiz = adizFrom(point.adiz),
        .rendezvousPointType = rendezvousPointTypeFrom(point.rendezvousPointType),
        .fireHeadquarters = point.fireHeadquarters,
        .mapPage = point.mapPage,
        .rendezvousPointBubbleBackgroundColor =
            rendezvousPointBubbleBackgroundColorFrom(point.rendezvousPointBubbleBackgroundColor),
        .location = std::move(base),
        .rendezvousPointName = point.rendezvousPointName,
        .gpsNumber = point.gpsNumber,
        .address = point.address,
        .prefectureCode = point.prefectureCode,
        .cityCode = point.cityCode,
        .latitudeDeg = latitude.degree,
        .latitudeMin = latitude.minute,
        .latitudeSec = latitude.second,
        .longitudeDeg = longitude.degree,
        .longitudeMin = longitude.minute,
        .longitudeSec = longitude.second,
        .locations = locations};
}

} // namespace hv
