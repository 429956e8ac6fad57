#include "common/extension/string_extension.h"

#include <algorithm>

namespace hv {

// A scan of code units rather than a pattern: "^...$" would also pass a text that ends in a line break.
bool StringExtension::isOnlyHiragana(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t unit = c.unicode();
        return (unit >= u'\u3041' && unit <= u'\u3093') || unit == u'\u30FC' || unit == u'\u3000';
    });
}

} // namespace hv
