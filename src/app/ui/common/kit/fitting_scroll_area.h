#pragma once

#include <QScrollArea>

namespace hv {

// The scrolling column of a form dialog. QScrollArea wants a size of its own (a few hundred pixels) and keeps
// the hint its widget had when it was set, so a dialog holding it would scroll even where the window has room,
// and keep its first size when the column grows (chips wrapping onto new lines). This one wants its widget's
// whole height at the width it shows it with (the widget's own width before it is shown), asks its dialog
// again whenever the widget's layout changes, and scrolls only where the window bounds the dialog. Frameless,
// resizing its widget, without a horizontal scroll bar.
class FittingScrollArea final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittingScrollArea)

public:
    explicit FittingScrollArea(QWidget *parent = nullptr);
    ~FittingScrollArea() override;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace hv
