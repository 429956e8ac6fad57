#pragma once

#include <optional>
#include <utility>

#include <QStringList>
#include <QWidget>

#include "ui/common/named_parts.h"

class QVariantAnimation;

namespace hv {

// Tabs side by side on a rounded track; the highlight behind the current one slides to a new one in
// 200 ms. The control only shows currentIndex: a tap (also on the current tab) reports the tab, and the
// owner sets the index it chose.
class SlidingSegmentedControl final : public QWidget, public NamedParts
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlidingSegmentedControl)

public:
    explicit SlidingSegmentedControl(QStringList labels, QWidget *parent = nullptr);
    ~SlidingSegmentedControl() override;

    [[nodiscard]] const QStringList &labels() const { return _labels; }
    [[nodiscard]] int currentIndex() const { return _current; }
    // Slides the highlight there; at once while the control is hidden.
    void setCurrentIndex(int index);
    // Where the highlight is drawn now.
    [[nodiscard]] QRectF highlightRect() const;
    // The area of one tab.
    [[nodiscard]] QRectF segmentRect(int index) const;

    QSize sizeHint() const override;

    // Names the tabs, in order, for the test mode, which finds a painted tab as it finds a widget.
    void setSegmentNames(QStringList names) { _segmentNames = std::move(names); }
    [[nodiscard]] std::optional<QRect> namedPartOnScreen(const QString &name) const override;

signals:
    void segmentTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList _labels;
    QStringList _segmentNames;
    int _current = 0;
    // The highlight's position in tabs (0 = the first), between two tabs while it slides.
    qreal _position = 0;
    QVariantAnimation *_slide;
};

} // namespace hv
