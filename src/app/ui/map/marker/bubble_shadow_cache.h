#pragma once

#include <utility>

#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QSizeF>

class QPainter;

namespace hv {

// The shadows of the map's bubbles, kept by size within a budget, as labels cluster in a few hundred widths. Each is
// cut from one blurred template per height: its ends and its tail copied, the columns between them repeated from a
// single one, which is exact because a column beyond the blur's reach of every change along the shape equals its
// neighbours. A shadow larger than the whole budget is drawn without being kept. UI thread only.
class BubbleShadowCache final
{
public:
    explicit BubbleShadowCache(qsizetype budgetKiB);
    ~BubbleShadowCache();
    Q_DISABLE_COPY_MOVE(BubbleShadowCache)

    // The shadow of a bubble of `size` whose sprite (the bubble with a shadow margin around) has its top left at
    // `origin`, snapped to device pixels.
    void paint(QPainter &painter, QPointF origin, QSizeF size);
    void setBudget(qsizetype kib);
    void clear();

    struct Key {
        int width = 0;
        int height = 0;
        qreal ratio = 1;

        friend bool operator==(const Key &, const Key &) = default;
    };

private:
    // A blurred bubble shadow wide enough to have uniform columns: `cap` device pixels at either end and the
    // tail zone, 2 * tailHalf wide, in the middle are copied; columns cap and width - cap - 1 are repeated.
    struct Template {
        QPixmap pixmap;
        int cap = 0;
        int tailHalf = 0;
    };

    const Template &shadowTemplate(qreal height, qreal ratio);
    // The shadow of a bubble whose sprite (the bubble with the shadow margin around it) is `pixels` large.
    QPixmap shadow(QSize pixels, qreal height, qreal ratio);

    QHash<std::pair<qreal, qreal>, Template> _templates;
    QCache<Key, QPixmap> _shadows;
};

size_t qHash(const BubbleShadowCache::Key &key, size_t seed = 0);

} // namespace hv
