#pragma once

#include <QStringView>

namespace hv {

struct StringExtension final {
    StringExtension() = delete;

    // True when every character is a hiragana letter (ぁ to ん), the long-vowel mark ー or the ideographic
    // space; the empty text passes.
    static bool isOnlyHiragana(QStringView text);
};

} // namespace hv
