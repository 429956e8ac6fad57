/*
 * Builds the body that saves a rendezvous point by merging the editor's state, the form's typed
 * texts and the file ids handed in by the caller. Choices such as type, status and color come from
 * the state and are turned into their codes here; free texts are taken as typed, apart from the
 * elevation, which is parsed.
 */
#include "model/entity/add_modify_rendezvous_point_entity.h"

#include "common/util/date_formatter.h"
#include "common/util/number_text.h"
#include "model/entity/deg_min_sec_parts.h"

namespace hv {

std::optional<AddModifyRendezvousPointEntity> AddModifyRendezvousPointEntity::fromEditingRendezvousPointEntity(
    const EditingRendezvousPointEntity &state, const RendezvousPointFormTexts &texts,
    QList<QString> vicinityPhotoFileIds, QList<QString> referenceFileIds)
{
    // Must come first: the body below reads locationId through this optional, and a missing base
    // has no default that could stand in for it.
    if (!state.location) {
        return std::nullopt;
    }
    // Missing prefecture and city codes become the empty text, while a missing fireHeadquarters
    // stays null. An elevation text of "120" gives 120; "12.5" is no whole number and gives none.
    return AddModifyRendezvousPointEntity{
        .rendezvousPointId = state.rendezvousPointId,
        .rendezvousPointName = texts.rendezvousPointName,
        .rendezvousPointNameRubi = texts.rendezvousPointNameRubi,
        .rendezvousPointType = value(state.rendezvousPointType),
        .rendezvousPointStatus = code(state.rendezvousPointStatus),
        .locationId = state.location->locationId,
        .gpsNumber = texts.gpsNumber,
        .mapPage = texts.mapPage,
        .owner = texts.owner,
        .phoneNumber = texts.phoneNumber,
        .fireHeadquarters = state.fireHeadquarters,
        .prefectureCode = state.prefectureCode.value_or(QString()),
        .cityCode = state.cityCode.value_or(QString()),
        .address = texts.address,
        .surfaceAndSpace = texts.surfaceAndSpace,
        .remarks = texts.remarks,
        .registeredAt = DateFormatter::dateStringFromDateTime(state.registerDate),
        .naming = texts.naming,
        .precausions = texts.precausions,
        .elevation = parseDecimalInt64(texts.elevation),
        .latitudeDms = DegMinSecParts::join(state.latitudeDeg, state.latitudeMin, state.latitudeSec),
        .longitudeDms = DegMinSecParts::join(state.longitudeDeg, state.longitudeMin, state.longitudeSec),
        .adiz = value(state.adiz),
        .vicinityPhotoFileIds = std::move(vicinityPhotoFileIds),
        .referenceFileIds = std::move(referenceFileIds),
        .rendezvousPointBubbleBackgroundColor = code(state.rendezvousPointBubbleBackgroundColor).toString()};
}

} // namespace hv
