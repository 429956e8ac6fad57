#pragma once

#include <QString>
#include <QStringView>

namespace hv {

// The password rule of the account screens.
struct PasswordValidator final {
    PasswordValidator() = delete;

    static constexpr qsizetype kMinimumLength = 8;
    static constexpr qsizetype kMaximumLength = 32;

    // At least eight characters (UTF-16 code units, as the input field counts them).
    static bool isValidPasswordLength(QStringView input) { return input.size() >= kMinimumLength; }

    // Only ASCII letters, digits and the symbols of symbolClass(), the curly quotes “ and ‘ among them; the
    // straight quotes, "-", space and backslash are not allowed. The empty text passes.
    static bool isAllowedPassword(const QString &input);
    // At least three of upper-case letters, lower-case letters, digits and symbols occur. Length is not
    // checked here.
    static bool hasCharacterClasses(const QString &input);
    // The symbols a password may hold, as a regular-expression character class.
    static QString symbolClass();
};

} // namespace hv
