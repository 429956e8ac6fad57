#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <QString>
#include <QStringView>

namespace hv {

// The shortest digits that read back to the same double, always positional and with at least one digit
// after the point: 35.0, 0.1, 1e21 as "1000000000000000000000.0", 1e-7 as "0.0000001". NaN and the
// infinities give "NaN", "Infinity" and "-Infinity".
[[nodiscard]] QString shortestDecimalText(double value);
// The same text in ASCII, written into buffer, for writers that encode no QString per number. The longest
// fixed form of a finite double (the smallest subnormal) has 327 characters.
[[nodiscard]] std::string_view shortestDecimalAscii(double value, std::span<char, 400> buffer);

// The value truncated toward zero (22.9 gives 22, -0.5 gives 0); nullopt for NaN, the infinities and values
// outside the 64-bit range, where a cast would be undefined.
[[nodiscard]] std::optional<qint64> truncatedInt64(double value);

// An optional sign followed by ASCII digits only, fitting in 64 bits; anything else (blanks, "0x",
// other digit scripts) gives nullopt.
[[nodiscard]] std::optional<qint64> parseDecimalInt64(QStringView text);

// A number from a CSV cell: surrounding ASCII white space is ignored; then [+-]?, digits with an
// optional fraction (".5" and "5." too) and an optional exponent. Throws FormatError for anything else,
// including "nan", "inf", hex, "1,5" and values beyond the double range.
[[nodiscard]] double parseCsvDouble(QStringView text);

} // namespace hv
