/*
 * Builds the caution form's starting state by splitting both positions into whole-number parts and
 * copying the id and name.
 */
#include "model/entity/editing_caution_entity.h"

#include "model/entity/deg_min_sec_parts.h"

namespace hv {

EditingCautionEntity EditingCautionEntity::fromCaution(const Caution &caution)
{
    // The parts come from the degree-minute-second fields alone: a caution that has decimal
    // latitude and longitude but no such fields opens with six empty numbers.
    const DegMinSecParts latitude = DegMinSecParts::of(caution.latitudeDms);
    const DegMinSecParts longitude = DegMinSecParts::of(caution.longitudeDms);
    return EditingCautionEntity{.isReadyToSend = false,
                                .cautionId = caution.cautionId,
                                .cautionName = caution.cautionName,
                                .latitudeDeg = latitude.degree,
                                .latitudeMin = latitude.minute,
                                .latitudeSec = latitude.second,
                                .longitudeDeg = longitude.degree,
                                .longitudeMin = longitude.minute,
                                .longitudeSec = longitude.second};
}

} // namespace hv
