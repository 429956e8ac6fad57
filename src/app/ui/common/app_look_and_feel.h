#pragma once

#include <QLocale>

class QApplication;
class QString;

namespace hv {

// The program's look and language: AppWidgetStyle (Fusion with the theme's scroll bars), the theme's palette,
// the Japanese face behind AppStyle::kFontFamily, the Japanese locale and Qt's own Japanese texts for its standard
// controls.
// Start-up calls it once, before the first widget; calling it again changes nothing.
void installAppLookAndFeel(QApplication &app);

// The program's locale, Japanese, which installAppLookAndFeel makes the default. A widget takes the locale of its
// parent, and the window the program is shown in can be older than the default (the runner makes it first), so a
// control that shows dates (the date picker, the file dialog's dates) sets this one itself.
[[nodiscard]] QLocale appLocale();

// Registers every font file (.otf, .ttf, .ttc) of the folder with the application and returns how many
// were taken. The Windows package ships the two Noto Sans CJK JP faces in data/fonts beside the program,
// where the system has none; installAppLookAndFeel registers that folder when it exists.
int registerFontsIn(const QString &folder);

// Opens the regular and the bold face of the application's font, and the sizes that the login screen's inputs
// and the buttons' label use, each by laying out one line of Japanese in every script the first screens show: the
// first text a screen lays out in a face or script would otherwise wait for its font file to be read and its
// fallback fonts to be looked up. On the GUI thread, whose font caches the screens use.
void openAppFaces();

} // namespace hv
