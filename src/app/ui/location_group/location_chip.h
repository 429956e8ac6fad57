#pragma once

#include <QWidget>

namespace hv {

// One chosen base of the group form: its name and a close mark on a rounded chip. A click anywhere on the
// chip removes the base, so `tapped` stands for the whole chip.
class LocationChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationChip)

public:
    static constexpr int kHeight = 32;

    LocationChip(qint64 locationId, const QString &name, QWidget *parent = nullptr);
    ~LocationChip() override;

    [[nodiscard]] qint64 locationId() const { return _locationId; }

signals:
    void tapped(qint64 locationId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qint64 _locationId;
    bool _pressed = false;
};

} // namespace hv
