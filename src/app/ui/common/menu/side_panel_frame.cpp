#include "ui/common/menu/side_panel_frame.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr qreal kRadius = 20;

// Draws the widget and its children through an antialiased rounded shape.
class RoundedClipEffect final : public QGraphicsEffect
{
public:
    explicit RoundedClipEffect(QObject *parent) : QGraphicsEffect(parent) {}

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull()) {
            return;
        }
        QPixmap clipped(source.size());
        clipped.setDevicePixelRatio(source.devicePixelRatio());
        clipped.fill(Qt::transparent);
        {
            QPainter shape(&clipped);
            shape.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), source.deviceIndependentSize()), kRadius, kRadius);
            shape.fillPath(path, Qt::black);
            shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
            shape.drawPixmap(0, 0, source);
        }
        painter->drawPixmap(offset, clipped);
    }
};

} // namespace

SidePanelFrame::SidePanelFrame(QWidget *parent) : QWidget(parent), _row(new QHBoxLayout(this))
{
    setObjectName(u"sidePanel"_s);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    setGraphicsEffect(new RoundedClipEffect(this));
}

SidePanelFrame::~SidePanelFrame() = default;

void SidePanelFrame::addColumn(QWidget *column)
{
    _row->addWidget(column);
}

int SidePanelFrame::columnsWidth() const
{
    int width = 0;
    for (int i = 0; i < _row->count(); ++i) {
        const QWidget *column = _row->itemAt(i)->widget();
        if (column && !column->isHidden()) {
            width += column->minimumWidth();
        }
    }
    return width;
}

void SidePanelFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppStyle::kMenuBackground);
}

} // namespace hv
