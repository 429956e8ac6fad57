/*
 * Holds what the base editor has collected so far, as a value whose inputs may each be missing. A
 * change goes through copyWith, which leaves the current state as it is and returns a new one. The
 * readiness flag is stored beside the inputs and not computed here, so code that changes an input
 * must also pass the matching flag.
 */
#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The state of the base editor. The default value is a new, empty form.
struct EditingLocationEntity final {
    // Every required input is valid, so the save button is enabled.
    bool isReadyToSend = false;
    // Null for a new base.
    std::optional<qint64> locationId{};
    std::optional<QString> locationName{};
    std::optional<QString> prefectureCode{};
    std::optional<QString> baseHospitalName{};
    // Null means that no number is held, which differs from 0, a valid degree, minute or second.
    // No range is enforced here.
    std::optional<qint64> latitudeDeg{};
    std::optional<qint64> latitudeMin{};
    std::optional<qint64> latitudeSec{};
    std::optional<qint64> longitudeDeg{};
    std::optional<qint64> longitudeMin{};
    std::optional<qint64> longitudeSec{};
    std::optional<QString> managementCodeMajor{};
    std::optional<QString> managementCodeSub{};
    // Knots.
    std::optional<qint64> flightSpeed{};

    static constexpr std::string_view typeName = "EditingLocationEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = EditingLocationEntity;
        // The list is kept by hand: a new member needs an entry here as well, or code that walks
        // fields() will not see it.
        return std::tuple{field(&R::isReadyToSend, "isReadyToSend"),
                          field(&R::locationId, "locationId"),
                          field(&R::locationName, "locationName"),
                          field(&R::prefectureCode, "prefectureCode"),
                          field(&R::baseHospitalName, "baseHospitalName"),
                          field(&R::latitudeDeg, "latitudeDeg"),
                          field(&R::latitudeMin, "latitudeMin"),
                          field(&R::latitudeSec, "latitudeSec"),
                          field(&R::longitudeDeg, "longitudeDeg"),
                          field(&R::longitudeMin, "longitudeMin"),
                          field(&R::longitudeSec, "longitudeSec"),
                          field(&R::managementCodeMajor, "managementCodeMajor"),
                          field(&R::managementCodeSub, "managementCodeSub"),
                          field(&R::flightSpeed, "flightSpeed")};
    }

    template <typename... Changes>
    [[nodiscard]] EditingLocationEntity copyWith(Changes &&...changes) const
    {
        // The hv:: prefix is required, since a plain copyWith would find this member function and
        // not the free one. Forwarding lets a temporary change be moved into the copy.
        return hv::copyWith(*this, std::forward<Changes>(changes)...);
    }
};

} // namespace hv
