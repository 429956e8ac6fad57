/*
 * Builds the small widgets that the memo views put into their layouts. Each function returns a new
 * widget without a parent, so the caller has to place it in a layout or under a parent, which then
 * owns it. Both link builders go through dressAsLink, so they share font, colours and tool tip and
 * differ only in how a long text is cut.
 */
#include "ui/flight_memo/flight_memo_parts.h"

#include <QFontMetrics>

#include "ui/common/app_style.h"
#include "ui/common/elided_label.h"
#include "ui/common/elided_link.h"

using namespace Qt::StringLiterals;

namespace hv::flight_memo_parts {

QPushButton *textButton(const QString &label, const QColor &colour)
{
    auto *button = new QPushButton(label);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TextStyle{16, QFont::Bold}.font());
    // name() gives the colour as #rrggbb, so an alpha value in `colour` has no effect here.
    button->setStyleSheet(u"QPushButton { color: %1; border: none; padding: 4px 8px; background: transparent; }"
                          "QPushButton:disabled { color: %2; }"_s.arg(colour.name(), kDisabledText.name()));
    return button;
}

QScrollArea *scrollArea(const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the column in it show the panel through. Named, since a rule on any grandchild would take
    // the scroll bar too and draw it through the style sheet's own bar, with arrows.
    scroll->setStyleSheet(
        u"QScrollArea, #qt_scrollarea_viewport, #qt_scrollarea_viewport > QWidget { background: transparent; }"_s);
    return scroll;
}

QPlainTextEdit *remarkField(const QString &name)
{
    constexpr int kLines = 3;
    auto *field = new QPlainTextEdit;
    field->setObjectName(name);
    // With a line spacing of 16 this gives 16 * 3 + 12 = 60 pixels. The height is worked out once,
    // so a font set later does not change it.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * kLines + 12);
    return field;
}

namespace {

// Used both to measure and to draw: linkButton cuts the text with this font before its button
// exists, and another font on the button would make the cut lines too long or too short.
QFont linkFont()
{
    QFont font = AppStyle::kMapPanelLabel.font();
    font.setUnderline(true);
    return font;
}

void dressAsLink(QPushButton *button, const QString &text, int width)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(linkFont());
    button->setToolTip(text);
    button->setStyleSheet(u"QPushButton { color: white; border: none; padding: 0; text-align: left;"
                          " background: transparent; }"_s);
    button->setMaximumWidth(width);
}

} // namespace

QPushButton *linkButton(const QString &text, int width, int lines)
{
    // The cut is made once for `width`, and the button does not cut again when it is resized. The
    // full text remains in the tool tip.
    auto *button = new QPushButton(ElidedLabel::linesOf(text, linkFont(), lines, width).join(u'\n'));
    dressAsLink(button, text, width);
    return button;
}

QPushButton *fittingLinkButton(const QString &text, int maxWidth)
{
    // The whole text goes in, since the width is known only once the row is laid out; maxWidth is
    // just the upper limit.
    auto *button = new ElidedLink(text);
    dressAsLink(button, text, maxWidth);
    return button;
}

} // namespace hv::flight_memo_parts
