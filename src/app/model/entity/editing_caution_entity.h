#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <QString>

#include "common/util/record.h"
#include "model/entity/caution.h"

namespace hv {

// The state of the caution form: the caution's id and name and its position as six whole numbers. The
// default value is a new, empty form. The remarks live only in the form's text field.
struct EditingCautionEntity final {
    bool isReadyToSend = false;
    // Null while a new caution is made.
    std::optional<qint64> cautionId{};
    std::optional<QString> cautionName{};
    std::optional<qint64> latitudeDeg{};
    std::optional<qint64> latitudeMin{};
    std::optional<qint64> latitudeSec{};
    std::optional<qint64> longitudeDeg{};
    std::optional<qint64> longitudeMin{};
    std::optional<qint64> longitudeSec{};

    static constexpr std::string_view typeName = "EditingCautionEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = EditingCautionEntity;
        return std::tuple{field(&R::isReadyToSend, "isReadyToSend"), field(&R::cautionId, "cautionId"),
                          field(&R::cautionName, "cautionName"),     field(&R::latitudeDeg, "latitudeDeg"),
                          field(&R::latitudeMin, "latitudeMin"),     field(&R::latitudeSec, "latitudeSec"),
                          field(&R::longitudeDeg, "longitudeDeg"),   field(&R::longitudeMin, "longitudeMin"),
                          field(&R::longitudeSec, "longitudeSec")};
    }

    // The state of a form opened on a caution (a stored one, or one holding only the tapped position):
    // the seconds truncated, a missing position giving three nulls, not ready to send until the first
    // change.
    [[nodiscard]] static EditingCautionEntity fromCaution(const Caution &caution);

    template <typename... Changes>
    [[nodiscard]] EditingCautionEntity copyWith(Changes &&...changes) const
    {
        return hv::copyWith(*this, std::forward<Changes>(changes)...);
    }
};

} // namespace hv
