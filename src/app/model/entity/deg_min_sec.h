#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>

#include <QJsonValue>

#include "common/util/record.h"

namespace hv {

// The server takes whole seconds: the written second is truncated toward zero (52.99 as 52).
struct TruncatedSecondCodec final {
    static double fromJson(const QJsonValue &value) { return FieldCodec<double>::fromJson(value); }
    static QJsonValue toJson(double second);
};

// One latitude or longitude as whole degrees, whole minutes and real seconds. Ranges are not checked
// and parts may be null; code that needs a complete value tests all three.
struct DegMinSec final {
    std::optional<qint64> degree{};
    std::optional<qint64> minute{};
    std::optional<double> second{};

    static constexpr std::string_view typeName = "DegMinSec";
    static constexpr RecordKind kind = RecordKind::ownEquality;
    static constexpr auto fields()
    {
        return std::tuple{field(&DegMinSec::degree, "degree"), field(&DegMinSec::minute, "minute"),
                          field<TruncatedSecondCodec>(&DegMinSec::second, "second")};
    }

    // Splits decimal degrees: 35.6812 gives 35, 40, 52.32 (seconds not rounded), -35.25 gives -36, 45,
    // 0. A value that is not finite, or too large for whole degrees, gives all parts null.
    [[nodiscard]] static DegMinSec fromLatLon(double value);

    friend bool operator==(const DegMinSec &, const DegMinSec &) = default;
};

// The exclusive-or of the three fields' hashes.
[[nodiscard]] size_t qHash(const DegMinSec &value, size_t seed);

} // namespace hv
