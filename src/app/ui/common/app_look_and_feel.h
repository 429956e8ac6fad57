#pragma once

class QApplication;

namespace hv {

// The program's look and language: Fusion style, the theme's palette, the Japanese face behind
// AppStyle::kFontFamily, the Japanese locale and Qt's own Japanese texts for its standard controls.
// Start-up calls it once, before the first widget; calling it again changes nothing.
void installAppLookAndFeel(QApplication &app);

} // namespace hv
