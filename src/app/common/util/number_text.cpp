/*
 * Converts between numbers and text without consulting the locale, through std::to_chars,
 * std::from_chars and hand-written digit loops. CSV cells are trimmed, checked against a grammar
 * and only then given to from_chars, which by itself would also accept "inf" and "nan". The
 * integer functions report refused input as nullopt, the CSV one as a FormatError.
 */
#include "common/util/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/util/format_error.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

bool numberTextIsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Advances over ASCII digits and gives how many there were.
qsizetype skipDigits(QStringView text, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && numberTextIsAsciiDigit(text[pos])) {
        ++pos;
    }
    return pos - start;
}

bool isCsvNumber(QStringView text)
{
    qsizetype pos = 0;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        ++pos;
    }
    qsizetype digits = skipDigits(text, pos);
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        digits += skipDigits(text, pos);
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while an empty
    // text, "+" and "." fail.
    if (digits == 0) {
        return false;
    }
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
            ++pos;
        }
        if (skipDigits(text, pos) == 0) {
            return false;
        }
    }
    return pos == text.size();
}

} // namespace

std::optional<qint64> truncatedInt64(double value)
{
    const double whole = std::trunc(value);
    // 2^63 itself is out of range; -2^63 is the smallest value. NaN fails both comparisons.
    if (!(whole >= -0x1p63 && whole < 0x1p63)) {
        return std::nullopt;
    }
    return static_cast<qint64>(whole);
}

// The view points into buffer, or at a literal for NaN and the infinities, so callers must read
// through the view and keep buffer alive as long as it.
std::string_view shortestDecimalAscii(double value, std::span<char, 400> buffer)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // Two characters are kept free for the ".0" of a whole number.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size() - 2, value, std::chars_format::fixed);
    char *end = result.ptr;
    if (std::string_view(buffer.data(), end).find('.') == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    return {buffer.data(), end};
}

QString shortestDecimalText(double value)
{
    std::array<char, 400> buffer{};
    const std::string_view text = shortestDecimalAscii(value, buffer);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<qint64> parseDecimalInt64(QStringView text)
{
    qsizetype pos = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        pos = 1;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    // Accumulated on the negative side, which also holds the smallest value.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; pos < text.size(); ++pos) {
        if (!numberTextIsAsciiDigit(text[pos])) {
            return std::nullopt;
        }
        const int digit = text[pos].unicode() - u'0';
        // Tests the next step before taking it, as signed overflow is undefined. The division
        // truncates toward zero, which gives the exact bound: after 922337203685477580 a digit 8
        // has the bound -922337203685477580 and passes, while a 9 has -922337203685477579 and is
        // refused.
        if (value < (kMin + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (negative) {
        return value;
    }
    // 9223372036854775808 without a minus sign gets this far, but negating the smallest value
    // would overflow.
    if (value == kMin) {
        return std::nullopt;
    }
    return -value;
}

double parseCsvDouble(QStringView text)
{
    while (!text.isEmpty() && isAsciiSpace(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isAsciiSpace(text.back())) {
        text = text.chopped(1);
    }
    // An empty or all-blank cell fails here as well, so front() below has a character to read.
    if (!isCsvNumber(text)) {
        throw FormatError("Invalid number text");
    }
    // from_chars refuses a leading "+"; the grammar check above leaves only ASCII characters.
    if (text.front() == u'+') {
        text = text.sliced(1);
    }
    const std::string ascii = text.toString().toStdString();
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // For a text such as "1e999" from_chars sets ec and leaves value untouched, so without this
    // check the result would be 0.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
        throw FormatError("Number text out of the double range");
    }
    return value;
}

} // namespace hv
