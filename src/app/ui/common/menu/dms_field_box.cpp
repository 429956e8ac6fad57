/*
 * Builds a coordinate part that the user either picks from a dropdown or types into a box, both
 * fed by one TextController. Controller text selects the matching dropdown item, a pick goes out
 * only as the chosen signal, and typed digits pass through LineEditBinder. dmsFieldRow sets three
 * such boxes with their unit labels in a row and hands each to the caller for wiring.
 */
#include "ui/common/menu/dms_field_box.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedLayout>

#include "state/form/text_controller.h"
#include "ui/common/app_style.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/panel_dropdown.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QSize kDropdownSize(96, 46);
constexpr int kTextBoxHeight = 42;

} // namespace

DmsFieldBox::DmsFieldBox(TextController *controller, int start, int end, QWidget *parent)
    : QWidget(parent), _controller(controller), _dropdown(panelDropdown(u"dropdown"_s, kDropdownSize)),
      _textBox(new QLineEdit)
{
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    // The list opens with the empty item, so a value sits at index value - start + 1: with start
    // 20, "20" is at 1 and "46" at 27.
    QStringList items{QString()};
    for (int value = start; value <= end; ++value) {
        // 5 becomes "05", while a three-digit degree such as 122 is left as it is.
        items << QString::number(value).rightJustified(2, u'0');
    }
    _dropdown->addItems(items);
    // activated comes only from a user's pick, so an index set by code emits no chosen.
    connect(_dropdown, &QComboBox::activated, this, [this](int index) { emit chosen(_dropdown->itemText(index)); });

    _textBox->setObjectName(u"textBox"_s);
    _textBox->setFixedHeight(kTextBoxHeight);
    _textBox->setAlignment(Qt::AlignCenter);
    AppStyle::kBody.apply(_textBox);
    _textBox->setStyleSheet(panelInputStyleSheet(u"QLineEdit"_s));
    LineEditBinder::bind(_textBox, controller, nullptr, InputFilters::digitsOnly());

    // The dropdown keeps its size and sits at the left of a wider column.
    auto *dropdownHolder = new QWidget;
    auto *holderLayout = new QHBoxLayout(dropdownHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(_dropdown);
    holderLayout->addStretch();
    stack->addWidget(dropdownHolder);
    stack->addWidget(_textBox);
    // The height is 46 in both modes, although the text box is only 42 high, so switching does not
    // move the row's neighbours.
    setFixedHeight(kDropdownSize.height());

    _dropdown->installEventFilter(this);
    _textBox->installEventFilter(this);
    connect(controller, &TextController::textChanged, this, &DmsFieldBox::showControllerText);
    // textChanged reports later changes only; this shows the text the controller already holds.
    showControllerText();
}

DmsFieldBox::~DmsFieldBox() = default;

void DmsFieldBox::setTextEditMode(bool on)
{
    auto *stack = static_cast<QStackedLayout *>(layout());
    // 1 is the text box and 0 the dropdown's holder, in the order the constructor added them.
    stack->setCurrentIndex(on ? 1 : 0);
}

bool DmsFieldBox::isTextEditMode() const
{
    return static_cast<QStackedLayout *>(layout())->currentIndex() == 1;
}

void DmsFieldBox::showControllerText()
{
    // Keeps a controller change from reaching anyone who listens to the index signals of
    // dropdown().
    const QSignalBlocker blocker(_dropdown);
    // findText gives -1 for a text that is no item ("5" before padding): no selection, not the empty item.
    _dropdown->setCurrentIndex(_dropdown->findText(_controller->text(), Qt::MatchExactly));
}

// Observes without consuming: the base filter's result is returned, so the text box still handles
// the press or focus change after tapped has been emitted.
bool DmsFieldBox::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched == _textBox) {
            emit tapped();
        }
        break;
    case QEvent::FocusOut:
        // Leaving the box by Tab or through the window losing activation carries another reason
        // and emits nothing.
        if (watched == _textBox && static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason) {
            emit tapped();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// controllerOf must return a controller for each of the row's three fields, since the box uses it
// unchecked. Only those three slots of boxes are written, so a whole coordinate takes two calls,
// one per value of latitude. The returned row has no parent; the caller has to place it.
QWidget *dmsFieldRow(bool latitude, const std::function<TextController *(CoordinateField)> &controllerOf,
                     DmsFieldBoxes &boxes, const std::function<void(DmsFieldBox *, CoordinateField)> &wire)
{
    constexpr int kRowHeight = 46;
    constexpr int kMinSecEnd = 59;
    // Looked up by fieldIndex, so the order here must match it.
    static constexpr std::array<QStringView, kCoordinateFieldCount> kFieldNames{
        u"latitudeDegreeField",  u"latitudeMinuteField",  u"latitudeSecondField",
        u"longitudeDegreeField", u"longitudeMinuteField", u"longitudeSecondField"};
    auto *row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::array<std::tuple<CoordinateField, int, int, QString>, 3> parts =
        latitude
            ? std::array<std::tuple<CoordinateField, int, int, QString>, 3>{std::tuple{CoordinateField::latitudeDegree,
                                                                                       20, 46, u"度"_s},
                                                                            std::tuple{CoordinateField::latitudeMinute,
                                                                                       0, kMinSecEnd, u"分"_s},
                                                                            std::tuple{CoordinateField::latitudeSecond,
                                                                                       0, kMinSecEnd, u"秒"_s}}
            : std::array<std::tuple<CoordinateField, int, int, QString>, 3>{
                  std::tuple{CoordinateField::longitudeDegree, 122, 154, u"度"_s},
                  std::tuple{CoordinateField::longitudeMinute, 0, kMinSecEnd, u"分"_s},
                  std::tuple{CoordinateField::longitudeSecond, 0, kMinSecEnd, u"秒"_s}};
    for (const auto &[field, start, end, unit] : parts) {
        auto *box = new DmsFieldBox(controllerOf(field), start, end);
        box->setObjectName(kFieldNames[fieldIndex(field)].toString());
        boxes[fieldIndex(field)] = box;
        // wire runs before addWidget gives the box its parent, so it cannot rely on the box being
        // inside the row.
        wire(box, field);
        layout->addWidget(box, 1);
        layout->addWidget(AppStyle::kMapPanelLabel.label(unit, Qt::AlignLeft | Qt::AlignVCenter));
    }
    return row;
}

} // namespace hv
