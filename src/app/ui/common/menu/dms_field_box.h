#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"

class QComboBox;
class QLineEdit;

namespace hv {

// One part of a coordinate in degrees, minutes and seconds, showing the part's TextController: a dropdown
// (96 x 46) of an empty item and the whole numbers start to end padded to two digits, or a box for digits
// (42 high). The dropdown selects the item that equals the text, none when no item does; a choice is only
// reported, the owner decides what the part becomes. The box writes the user's edits into the controller.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showControllerText();

    TextController *_controller;
    QComboBox *_dropdown;
    QLineEdit *_textBox;
};

// The boxes of one coordinate entry, indexed by fieldIndex.
using DmsFieldBoxes = std::array<DmsFieldBox *, kCoordinateFieldCount>;

// One row of a coordinate entry, 46 high: the degree box (latitude 20 to 46, longitude 122 to 154), "度", the
// minute box, "分", the second box, "秒". Each box shows `controllerOf` its field, is named after the field
// ("latitudeDegreeField", ...), is kept in `boxes` and is handed to `wire` with its field.
[[nodiscard]] QWidget *dmsFieldRow(bool latitude, const std::function<TextController *(CoordinateField)> &controllerOf,
                                   DmsFieldBoxes &boxes,
                                   const std::function<void(DmsFieldBox *, CoordinateField)> &wire);

} // namespace hv
