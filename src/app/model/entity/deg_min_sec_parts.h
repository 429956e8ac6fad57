#pragma once

#include <optional>

#include "model/entity/deg_min_sec.h"

namespace hv {

// A coordinate as the editing forms hold it: whole degrees, minutes and seconds, each possibly missing.
struct DegMinSecParts final {
    std::optional<qint64> degree{};
    std::optional<qint64> minute{};
    std::optional<qint64> second{};

    // The seconds truncated toward zero (22.9 gives 22); a missing position gives three nulls.
    [[nodiscard]] static DegMinSecParts of(const std::optional<DegMinSec> &position);
    // The position a body sends: the seconds widened to a real number; missing parts stay null.
    [[nodiscard]] static DegMinSec join(std::optional<qint64> degree, std::optional<qint64> minute,
                                        std::optional<qint64> second);
};

} // namespace hv
