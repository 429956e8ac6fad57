/*
 * Defines the body that creates or changes a rendezvous point, and the bundle of form texts that
 * goes into it. On saving, the factory combines those texts with the editor's state and the file
 * ids into one flat record, or returns nothing when no base is chosen. fields() then ties each
 * member of the record to its key. The texts are kept apart from the state because they are read
 * from the form at the moment of saving.
 */
#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QList>
#include <QString>

#include "common/util/record.h"
#include "model/entity/deg_min_sec.h"
#include "model/entity/editing_rendezvous_point_entity.h"

namespace hv {

// The texts of the rendezvous-point form's fields at the moment of saving, as typed.
struct RendezvousPointFormTexts final {
    QString rendezvousPointName{};
    QString rendezvousPointNameRubi{};
    QString gpsNumber{};
    QString mapPage{};
    QString owner{};
    QString phoneNumber{};
    QString address{};
    QString surfaceAndSpace{};
    QString remarks{};
    QString naming{};
    QString precausions{};
    // Still text here; the factory turns it into a number, and text that is not a whole number
    // gives no elevation.
    QString elevation{};
};

// The body that creates (null id) or changes a rendezvous point. The enumerations travel as their codes.
struct AddModifyRendezvousPointEntity final {
    // Taken over unchanged from the editor's state, so it decides whether the save creates or
    // changes a point.
    std::optional<qint64> rendezvousPointId{};
    QString rendezvousPointName{};
    QString rendezvousPointNameRubi{};
    // Type, status and adiz are plain integers here; the factory converts the editor's
    // enumerations, so this record does not depend on their C++ types.
    qint64 rendezvousPointType = 0;
    qint64 rendezvousPointStatus = 0;
    // Comes from the chosen base. The 0 is just the member's default: the factory returns no body
    // when there is no base to take an id from.
    qint64 locationId = 0;
    QString gpsNumber{};
    QString mapPage{};
    QString owner{};
    QString phoneNumber{};
    // Stays optional, unlike the two codes below, so a missing value remains distinct from an
    // empty text.
    std::optional<QString> fireHeadquarters{};
    // The prefecture and city codes are the empty text when the editor has none.
    QString prefectureCode{};
    QString cityCode{};
    QString address{};
    QString surfaceAndSpace{};
    QString remarks{};
    // yyyy-MM-dd, or the empty text without a date.
    QString registeredAt{};
    QString naming{};
    QString precausions{};
    // Null when the typed text could not be read as a whole number; 0 is a real elevation and must
    // not be used for that case.
    std::optional<qint64> elevation{};
    DegMinSec latitudeDms{};
    DegMinSec longitudeDms{};
    qint64 adiz = 0;
    // The two lists hold file ids, not file contents, so the ids must be known before the body is
    // built.
    ConstList<QString> vicinityPhotoFileIds{};
    ConstList<QString> referenceFileIds{};
    // A code like the enumerations above, but carried as text rather than as a number.
    QString rendezvousPointBubbleBackgroundColor{};

    static constexpr std::string_view typeName = "AddModifyRendezvousPointEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = AddModifyRendezvousPointEntity;
        // A member missing from this tuple would have no key, so extend it together with the
        // struct and the factory.
        return std::tuple{field(&R::rendezvousPointId, "rendezvousPointId"),
                          field(&R::rendezvousPointName, "rendezvousPointName"),
                          field(&R::rendezvousPointNameRubi, "rendezvousPointNameRubi"),
                          field(&R::rendezvousPointType, "rendezvousPointType"),
                          field(&R::rendezvousPointStatus, "rendezvousPointStatus"),
                          field(&R::locationId, "locationId"),
                          field(&R::gpsNumber, "gpsNumber"),
                          field(&R::mapPage, "mapPage"),
                          field(&R::owner, "owner"),
                          field(&R::phoneNumber, "phoneNumber"),
                          field(&R::fireHeadquarters, "fireHeadquarters"),
                          field(&R::prefectureCode, "prefectureCode"),
                          field(&R::cityCode, "cityCode"),
                          field(&R::address, "address"),
                          field(&R::surfaceAndSpace, "surfaceAndSpace"),
                          field(&R::remarks, "remarks"),
                          field(&R::registeredAt, "registeredAt"),
                          field(&R::naming, "naming"),
                          field(&R::precausions, "precausions"),
                          field(&R::elevation, "elevation"),
                          field(&R::latitudeDms, "latitudeDms"),
                          field(&R::longitudeDms, "longitudeDms"),
                          field(&R::adiz, "adiz"),
                          field(&R::vicinityPhotoFileIds, "vicinityPhotoFileIds"),
                          field(&R::referenceFileIds, "referenceFileIds"),
                          field(&R::rendezvousPointBubbleBackgroundColor, "rendezvousPointBubbleBackgroundColor")};
    }

    // The body built when the user saves; none without a chosen base (the form then shows its error).
    // The elevation is sent only when its text is a whole decimal number.
    [[nodiscard]] static std::optional<AddModifyRendezvousPointEntity>
    fromEditingRendezvousPointEntity(const EditingRendezvousPointEntity &state, const RendezvousPointFormTexts &texts,
                                     QList<QString> vicinityPhotoFileIds, QList<QString> referenceFileIds);
};

} // namespace hv
