/*
 * Converts and checks text without any platform call, and maps the theme value to a title bar
 * choice. Both text functions reject the whole string at the first invalid unit instead of
 * replacing it, so a caller gets either the full text or an empty string.
 */
#include "platform.h"

namespace {

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Picks one to four bytes by the size of cp, which callers must already have cleared of
// surrogates. U+3042 takes the three-byte branch and gives E3 81 82.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    // Three bytes per unit is the upper bound: a surrogate pair spends two units on four bytes.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (isHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !isLowSurrogate(text[i + 1])) {
                return {};
            }
            // Each half carries ten bits above the 0x10000 offset: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600. The low half is then skipped, or the next round would
            // reject it as unpaired.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isLowSurrogate(unit)) {
            return {};
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::string Utf8OrEmpty(std::string_view text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        char32_t cp = 0;
        // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
        // refused as an overlong form.
        char32_t minimum = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, cp = lead & 0x07, minimum = 0x10000;
        } else {
            return {};
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end never
        // reads past it.
        if (i + length > size) {
            return {};
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return {};
            }
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return {};
        }
        i += length;
    }
    return std::string(text);
}

std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme) {
        return std::nullopt;
    }
    // Only 0 means dark; any other value counts as light.
    return *appsUseLightTheme == 0;
}
