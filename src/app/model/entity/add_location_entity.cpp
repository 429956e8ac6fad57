/*
 * Turns the state of the location editor into the bodies that create or change a base. The change
 * body is built from the creation body, so the defaults for missing texts and speed are set in one
 * place.
 */
#include "model/entity/add_location_entity.h"

#include "model/entity/deg_min_sec_parts.h"

namespace hv {

AddLocationEntity AddLocationEntity::fromEditingLocationEntity(const EditingLocationEntity &state)
{
    // value_or merges two cases: a flightSpeed of 0 in the body means either an entered 0 or none
    // at all.
    return AddLocationEntity{
        .locationName = state.locationName.value_or(QString()),
        .prefectureCode = state.prefectureCode.value_or(QString()),
        .baseHospitalName = state.baseHospitalName.value_or(QString()),
        .latitudeDms = DegMinSecParts::join(state.latitudeDeg, state.latitudeMin, state.latitudeSec),
        .longitudeDms = DegMinSecParts::join(state.longitudeDeg, state.longitudeMin, state.longitudeSec),
        .managementCodeMajor = state.managementCodeMajor.value_or(QString()),
        .managementCodeSub = state.managementCodeSub.value_or(QString()),
        .flightSpeed = state.flightSpeed.value_or(0)};
}

ModifyLocationEntity ModifyLocationEntity::fromEditingLocationEntity(const EditingLocationEntity &state)
{
    // Not const, because its texts are moved out below.
    AddLocationEntity body = AddLocationEntity::fromEditingLocationEntity(state);
    // Each member of body is read once, so moving one text leaves the others intact. A state with
    // id 7 gives 7, one without gives -1.
    return ModifyLocationEntity{.locationId = state.locationId.value_or(-1),
                                .locationName = std::move(body.locationName),
                                .prefectureCode = std::move(body.prefectureCode),
                                .baseHospitalName = std::move(body.baseHospitalName),
                                .latitudeDms = body.latitudeDms,
                                .longitudeDms = body.longitudeDms,
                                .managementCodeMajor = std::move(body.managementCodeMajor),
                                .managementCodeSub = std::move(body.managementCodeSub),
                                .flightSpeed = body.flightSpeed};
}

} // namespace hv
