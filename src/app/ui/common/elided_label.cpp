/*
 * Shows plain text on a limited number of lines with an ellipsis on the last. Both the height
 * reported to layouts and the painting take their lines from linesOf, with the same font and
 * limit, so the room asked for matches what is drawn at that width. The lines are worked out anew
 * on every call, nothing being cached.
 */
#include "ui/common/elided_label.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace hv {

ElidedLabel::ElidedLabel(const QString &text, const TextStyle &style, int maxLines, int maxWidth, QWidget *parent)
    : QWidget(parent), _text(text), _maxLines(std::max(maxLines, 1)), _maxWidth(maxWidth)
{
    style.apply(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

ElidedLabel::~ElidedLabel() = default;

QSize ElidedLabel::sizeHint() const
{
    const int natural = QFontMetrics(font()).horizontalAdvance(_text);
    // The spare pixel covers an advance rounded to whole pixels. With a maximum of 100, an advance
    // of 80 gives 81 and one of 120 gives 100. The maximum must be at least 1, as std::clamp needs
    // ordered bounds.
    const int width = std::clamp(natural + 1, 1, _maxWidth);
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // No minimum width, so a layout may squeeze the label and the text is cut instead.
    return {0, QFontMetrics(font()).lineSpacing()};
}

int ElidedLabel::heightForWidth(int width) const
{
    const auto lines = std::max<qsizetype>(linesFor(width).size(), 1);
    return static_cast<int>(lines) * QFontMetrics(font()).lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString &line : linesFor(width())) {
        painter.drawText(QRect(0, y, width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
}

QStringList ElidedLabel::linesFor(int width) const
{
    return linesOf(_text, font(), _maxLines, width);
}

// Fills lines until one is left, then puts all the remaining text on it. With two lines, "a\nb\nc"
// gives "a" and "b c"; the ellipsis appears only if "b c" is wider than the width.
QStringList ElidedLabel::linesOf(const QString &text, const QFont &font, int maxLines, int width)
{
    QStringList lines;
    if (width <= 0 || text.isEmpty()) {
        return lines;
    }
    maxLines = std::max(maxLines, 1);
    const QFontMetrics metrics(font);
    // A line break in the text starts a new line; each paragraph wraps on its own.
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString &paragraph = paragraphs.at(p);
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text.
            const QString rest = paragraphs.mid(p).join(u' ');
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            return lines;
        }
        if (paragraph.isEmpty()) {
            // A blank line in the text is kept and uses up one of the allowed lines.
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set first: it decides how much text the line takes and where the
            // next one starts.
            line.setLineWidth(width);
            if (lines.size() == maxLines - 1) {
                // Starts from this line's first character, not its wrapped part, so that
                // elidedText sees everything left and cuts only when it does not fit.
                QStringList rest{paragraph.mid(line.textStart())};
                rest += paragraphs.mid(p + 1);
                lines.append(metrics.elidedText(rest.join(u' '), Qt::ElideRight, width));
                layout.endLayout();
                return lines;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace hv
