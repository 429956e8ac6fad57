#pragma once

#include <QWidget>

class QVariantAnimation;

namespace hv {

// The busy spinner: an arc 36 px across, stroke 4, in the theme's progress colour. It animates only while
// it is visible.
class CircularProgressIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CircularProgressIndicator)

public:
    explicit CircularProgressIndicator(QWidget *parent = nullptr);
    ~CircularProgressIndicator() override;

    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_turn;
    qreal _phase = 0;
};

} // namespace hv
