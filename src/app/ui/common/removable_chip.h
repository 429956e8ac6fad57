#pragma once

#include <QWidget>

class QLabel;

namespace hv {

// A name and a close mark on a rounded chip. A click anywhere on the chip asks for its removal, so
// `removeRequested` stands for the whole chip. The name is plain text, cut with an ellipsis beyond
// `maxNameWidth` when one is given. Its parts are named `<key>`, `<key>Name` and `<key>Close`.
class RemovableChip : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemovableChip)

public:
    static constexpr int kHeight = 32;

    RemovableChip(const QString &key, const QString &name, int closeSize, int maxNameWidth = 0,
                  QWidget *parent = nullptr);
    ~RemovableChip() override;

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool _pressed = false;
};

} // namespace hv
