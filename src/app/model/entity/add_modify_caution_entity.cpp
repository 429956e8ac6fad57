/*
 * Builds the body that saves a caution from three sources: the id and coordinates from the
 * editor's state, the name and remarks from the form's texts, and the file ids from the caller.
 */
#include "model/entity/add_modify_caution_entity.h"

#include "model/entity/deg_min_sec_parts.h"

namespace hv {

AddModifyCautionEntity AddModifyCautionEntity::fromEditingCautionEntity(const EditingCautionEntity &state,
                                                                        const CautionFormTexts &texts,
                                                                        QList<QString> vicinityPhotoFileIds,
                                                                        QList<QString> referenceFileIds)
{
    // A null id is passed on unchanged, as it marks a new caution. The by-value lists are moved
    // in, sparing a second copy.
    return AddModifyCautionEntity{
        .cautionId = state.cautionId,
        .cautionName = texts.cautionName,
        .remarks = texts.remarks,
        .latitudeDms = DegMinSecParts::join(state.latitudeDeg, state.latitudeMin, state.latitudeSec),
        .longitudeDms = DegMinSecParts::join(state.longitudeDeg, state.longitudeMin, state.longitudeSec),
        .cautionVicinityPhotoFileIds = std::move(vicinityPhotoFileIds),
        .cautionReferenceFileIds = std::move(referenceFileIds)};
}

} // namespace hv
