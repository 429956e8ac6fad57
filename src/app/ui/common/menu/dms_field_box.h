#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace hv {

class TextController;

// One part of a coordinate in degrees, minutes and seconds, showing the part's TextController: a dropdown
// (96 x 46) of an empty item and the whole numbers start to end padded to two digits, or a box for digits
// (42 high). The dropdown selects the item that equals the text, none when no item does; a choice is only
// reported, the owner decides what the part becomes. The box writes the user's edits into the controller.
// Tab on either is reported and the focus then moves on as usual.
class DmsFieldBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DmsFieldBox)

public:
    DmsFieldBox(TextController *controller, int start, int end, QWidget *parent = nullptr);
    ~DmsFieldBox() override;

    void setTextEditMode(bool on);
    [[nodiscard]] bool isTextEditMode() const;
    [[nodiscard]] QComboBox *dropdown() const { return _dropdown; }
    [[nodiscard]] QLineEdit *textBox() const { return _textBox; }

signals:
    void chosen(const QString &item);
    // A press into the text box, or the box losing the focus to a press elsewhere.
    void tapped();
    void tabPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showControllerText();

    TextController *_controller;
    QComboBox *_dropdown;
    QLineEdit *_textBox;
};

} // namespace hv
