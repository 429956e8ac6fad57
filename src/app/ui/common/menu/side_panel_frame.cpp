/*
 * Paints the side panel's dark background, lines its columns up in a row without gaps and clips
 * the whole to round corners. Background and columns are drawn as plain rectangles; the graphics
 * effect set in the constructor receives the finished picture and puts a rounded copy on screen.
 * The frame does not resize itself: its owner asks for columnsWidth() and sets the geometry after
 * columns are added, shown or hidden.
 */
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

constexpr qreal kSidePanelFrameRadius = 20;

// Draws the widget and its children through an antialiased rounded shape. The cut picture is kept until the
// panel itself changes, so the map moving beneath it costs one pixmap copy.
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
        if (source.cacheKey() != _sourceKey) {
            _sourceKey = source.cacheKey();
            _clipped = QPixmap(source.size());
            // size() counts device pixels, while the path below is in logical units. At ratio 2 a
            // 400 by 600 panel has an 800 by 1200 pixmap, and without this line the shape would
            // cover only a quarter of it.
            _clipped.setDevicePixelRatio(source.devicePixelRatio());
            _clipped.fill(Qt::transparent);
            QPainter shape(&_clipped);
            shape.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), source.deviceIndependentSize()), kSidePanelFrameRadius,
                                kSidePanelFrameRadius);
            shape.fillPath(path, Qt::black);
            // SourceIn keeps the picture only where the black shape is opaque, in proportion to
            // its alpha, which gives the smooth edge.
            shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
            shape.drawPixmap(0, 0, source);
        }
        painter->drawPixmap(offset, _clipped);
    }

private:
    qint64 _sourceKey = 0;
    QPixmap _clipped;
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
        // isHidden() rather than isVisible(): the panel is measured before it is first shown, when
        // no column is visible yet.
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
