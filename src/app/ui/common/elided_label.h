#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/common/app_style.h"

namespace hv {

// Plain text wrapped onto at most `maxLines` lines, the last cut with an ellipsis when the text goes on
// (QLabel cannot elide past its first line). It is as wide as its text up to `maxWidth`, and an empty text
// still takes one line.
class ElidedLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    ElidedLabel(const QString &text, const TextStyle &style, int maxLines, int maxWidth, QWidget *parent = nullptr);
    ~ElidedLabel() override;

    const QString &text() const { return _text; }
    // The lines as drawn at the current width.
    QStringList visibleLines() const { return linesFor(width()); }

    // `text` in `font` as it is drawn `width` pixels wide on at most `maxLines` lines.
    static QStringList linesOf(const QString &text, const QFont &font, int maxLines, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString _text;
    int _maxLines;
    int _maxWidth;
};

} // namespace hv
