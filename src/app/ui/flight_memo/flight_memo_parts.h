#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QString>

namespace hv {

// The small pieces the flight-memo panel's views share.
namespace flight_memo_parts {

inline constexpr QColor kPanelBackground{0x1B, 0x1B, 0x1B};
inline constexpr QColor kChain{0x00, 0x85, 0xFF};
inline constexpr QColor kGreyBox{0x4A, 0x4A, 0x4A};
inline constexpr QColor kDisabledText{0x6C, 0x6C, 0x6C};

// A flat text button in `colour` (grey while disabled); its clicks stay with it.
[[nodiscard]] QPushButton *textButton(const QString &label, const QColor &colour = kChain);
// A vertical scroll area on the panel's dark background.
[[nodiscard]] QScrollArea *scrollArea(const QString &name);
// The remark box, three lines high.
[[nodiscard]] QPlainTextEdit *remarkField(const QString &name);
// Underlined white text that can be tapped, cut with an ellipsis on `lines` lines within `width`.
[[nodiscard]] QPushButton *linkButton(const QString &text, int width, int lines = 1);
// The same link on one line that takes what its row leaves it, up to `maxWidth`, and ends with an ellipsis there.
[[nodiscard]] QPushButton *fittingLinkButton(const QString &text, int maxWidth);

} // namespace flight_memo_parts

} // namespace hv
