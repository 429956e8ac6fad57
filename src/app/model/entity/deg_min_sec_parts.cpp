/*
 * Converts between a stored position and the whole-number parts a form edits; a fraction of a
 * second is lost on the way, so 52.32 comes back as 52.0.
 */
#include "model/entity/deg_min_sec_parts.h"

#include "common/util/number_text.h"

namespace hv {

DegMinSecParts DegMinSecParts::of(const std::optional<DegMinSec> &position)
{
    if (!position) {
        return {};
    }
    // truncatedInt64 may itself yield nothing, so a second that is present can still become null.
    return {.degree = position->degree,
            .minute = position->minute,
            .second = position->second ? truncatedInt64(*position->second) : std::nullopt};
}

DegMinSec DegMinSecParts::join(std::optional<qint64> degree, std::optional<qint64> minute, std::optional<qint64> second)
{
    return {.degree = degree,
            .minute = minute,
            .second = second ? std::optional<double>(static_cast<double>(*second)) : std::nullopt};
}

} // namespace hv
