/*
 * Holds the two bodies that save a base, one to create it and one to change it, with the factories
 * that build them from the editor's state. Optional values of the editor become plain members
 * here, so the defaults are settled before a body is sent. The second struct repeats the members
 * of the first instead of nesting it, which keeps its keys on one level.
 */
#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"
#include "model/entity/deg_min_sec.h"
#include "model/entity/editing_location_entity.h"

namespace hv {

// The body that creates a base. Every key is always sent: missing texts as the empty text, a missing
// speed as 0, missing coordinate parts as null inside the coordinate objects.
struct AddLocationEntity final {
    QString locationName{};
    QString prefectureCode{};
    QString baseHospitalName{};
    // Degrees, minutes and seconds stay separate parts; they are not converted to one decimal
    // number.
    DegMinSec latitudeDms{};
    DegMinSec longitudeDms{};
    QString managementCodeMajor{};
    QString managementCodeSub{};
    qint64 flightSpeed = 0;

    static constexpr std::string_view typeName = "AddLocationEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = AddLocationEntity;
        // The factories name the members in declaration order, as designated initializers require,
        // so moving a member above means moving it there too.
        return std::tuple{
            field(&R::locationName, "locationName"),           field(&R::prefectureCode, "prefectureCode"),
            field(&R::baseHospitalName, "baseHospitalName"),   field(&R::latitudeDms, "latitudeDms"),
            field(&R::longitudeDms, "longitudeDms"),           field(&R::managementCodeMajor, "managementCodeMajor"),
            field(&R::managementCodeSub, "managementCodeSub"), field(&R::flightSpeed, "flightSpeed")};
    }

    // Has no failure result: a state without texts or speed still gives a body, filled with the
    // defaults.
    [[nodiscard]] static AddLocationEntity fromEditingLocationEntity(const EditingLocationEntity &state);
};

// The body that changes a base: AddLocationEntity with the base's id first; -1 when the editor has none.
struct ModifyLocationEntity final {
    // The same -1 is the default here and the factory's fallback, so keep the two equal.
    qint64 locationId = -1;
    QString locationName{};
    QString prefectureCode{};
    QString baseHospitalName{};
    DegMinSec latitudeDms{};
    DegMinSec longitudeDms{};
    QString managementCodeMajor{};
    QString managementCodeSub{};
    qint64 flightSpeed = 0;

    static constexpr std::string_view typeName = "ModifyLocationEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = ModifyLocationEntity;
        return std::tuple{field(&R::locationId, "locationId"),
                          field(&R::locationName, "locationName"),
                          field(&R::prefectureCode, "prefectureCode"),
                          field(&R::baseHospitalName, "baseHospitalName"),
                          field(&R::latitudeDms, "latitudeDms"),
                          field(&R::longitudeDms, "longitudeDms"),
                          field(&R::managementCodeMajor, "managementCodeMajor"),
                          field(&R::managementCodeSub, "managementCodeSub"),
                          field(&R::flightSpeed, "flightSpeed")};
    }

    // Runs the AddLocationEntity factory and adds the id, so a default changed there applies here
    // as well.
    [[nodiscard]] static ModifyLocationEntity fromEditingLocationEntity(const EditingLocationEntity &state);
};

} // namespace hv
