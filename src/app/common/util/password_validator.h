#pragma once

#include <QStringView>

namespace hv {

// The password rule of the account screens.
struct PasswordValidator final {
    PasswordValidator() = delete;

    static constexpr qsizetype kMinimumLength = 8;

    // At least eight characters (UTF-16 code units, as the input field counts them).
    static bool isValidPasswordLength(QStringView input) { return input.size() >= kMinimumLength; }
};

} // namespace hv
