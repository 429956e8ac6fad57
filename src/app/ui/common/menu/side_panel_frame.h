#pragma once

#include <QWidget>

class QHBoxLayout;

namespace hv {

// The side panel's body over the map: a dark row with round corners whose children are cut to the same
// rounded shape, smoothly (a widget mask would leave the corners jagged). Its width is the sum of the
// fixed widths of the columns it shows.
class SidePanelFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidePanelFrame)

public:
    explicit SidePanelFrame(QWidget *parent = nullptr);
    ~SidePanelFrame() override;

    // Appends a column; its fixed width counts while it is not hidden.
    void addColumn(QWidget *column);
    [[nodiscard]] int columnsWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *_row;
};

} // namespace hv
