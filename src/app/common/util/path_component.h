#pragma once

#include <QString>
#include <QStringView>

namespace hv {

// The longest file or folder name written, in UTF-8 bytes: below the 255 of common file systems, with room for
// the save file's temporary suffix.
inline constexpr qsizetype kMaxPathComponentBytes = 200;

// One file or folder name made safe to join under a root folder, on Windows as on Linux. Server-supplied names
// pass through here, so a name must never climb out of its folder or name a device:
// - `/ \ : * ? " < > |` and control characters become "_";
// - trailing dots and blanks are cut (Windows drops them, so "a." and "a" would be one file);
// - an empty result, "." and ".." become "_";
// - a Windows device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any letter case, with or without an extension)
//   gets a leading "_";
// - a name over kMaxPathComponentBytes is cut at a character boundary, keeping its extension.
// Every other name stays unchanged.
[[nodiscard]] QString sanitizePathComponent(QStringView component);

// The longest leading part of text whose UTF-8 fits in maxBytes, cut at a character boundary. It reads no more of
// text than maxBytes code units, however long text is.
[[nodiscard]] QString leadingPartWithin(const QString &text, qsizetype maxBytes);

} // namespace hv
