#pragma once

#include <QCheckBox>
#include <QWidget>

#include "ui/common/kit/ink_button.h"

class QLabel;
class QToolButton;

namespace hv {

struct RendezvousPointPageValue;

// "一括削除" of the title row: 217 x 56, the trash icon; light grey with a grey icon while nothing is ticked.
class MultiDeleteRendezvousButton final : public InkButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultiDeleteRendezvousButton)

public:
    explicit MultiDeleteRendezvousButton(QWidget *parent = nullptr);
    ~MultiDeleteRendezvousButton() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The "GPS番号" header cell: the title and the sort mark (a dash, up or down), pressed to sort.
class GpsSortCell final : public InkButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GpsSortCell)

public:
    explicit GpsSortCell(QWidget *parent = nullptr);
    ~GpsSortCell() override;

    void showValue(const RendezvousPointPageValue &value);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The pager at the header's right end: first, previous, "n/m", next, last.
class RendezvousPointPager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointPager)

public:
    explicit RendezvousPointPager(QWidget *parent = nullptr);
    ~RendezvousPointPager() override;

    void showValue(const RendezvousPointPageValue &value);

signals:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

private:
    QToolButton *button(char16_t glyph, const QString &name);

    QLabel *_text;
};

} // namespace hv
