#pragma once

#include <functional>

#include <QWidget>

namespace hv {

// The notice at the bottom centre of the map while a caution position is selected: what to do, and
// "キャンセル", which runs onCancel.
class MapCautionToast final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapCautionToast)

public:
    static constexpr int kBottomMargin = 24;

    explicit MapCautionToast(std::function<void()> onCancel, QWidget *parent = nullptr);
    ~MapCautionToast() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    std::function<void()> _onCancel;
};

} // namespace hv
