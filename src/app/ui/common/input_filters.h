#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace hv {

// Decides what an edit leaves in a box, from the text before the edit and the text the edit would give:
// the new text as it stands, a rewritten one (characters dropped, the box emptied), or the old text to
// refuse the edit. LineEditBinder applies it to the user's edits before they reach the form's controller;
// texts the program sets pass unfiltered.
using InputFilter = std::function<QString(const QString &oldText, const QString &newText)>;

struct InputFilters final {
    InputFilters() = delete;

    // Keeps the digits 0-9 and drops every other character. With a maximum, a longer result is cut to it,
    // and an edit of a box already at the maximum is refused.
    static InputFilter digitsOnly(std::optional<int> maxLength = std::nullopt);
    // The same with the ASCII letters and digits (a GPS number, a map page).
    static InputFilter asciiAlphanumeric(int maxLength);
    // The same with the digits and "-" (a phone number).
    static InputFilter phoneNumber(int maxLength);

    // One management-code letter: a text holding anything but ASCII letters and blanks empties the box, and a
    // second character is refused. Decided on the whole new text, so "A" followed by "1" empties the box.
    static InputFilter managementCode();

    // A user ID: keeps ASCII letters, digits and "-", ".", "_", "@", "+", drops every other character, and
    // refuses an edit whose result is longer than maxLength.
    static InputFilter userId(int maxLength = 32);
    // A password: refuses, as a whole, an edit that would bring in a character the password rule does not
    // allow (PasswordValidator::isAllowedPassword).
    static InputFilter password();
};

} // namespace hv
