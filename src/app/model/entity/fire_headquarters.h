#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The names of the fire headquarters of a base or of a prefecture.
struct FireHeadquarters final {
    ConstList<QString> fireHeadquartersList{};

    static constexpr std::string_view typeName = "FireHeadquarters";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&FireHeadquarters::fireHeadquartersList, "fireHeadquartersList")};
    }
};

} // namespace hv
