/*
 * Builds a form card on top of AlertDialog: a title, a scrolling column of fields, and a done and
 * a cancel button below it. The constructor sets up the column and the button row; addField and
 * addToColumn then append to the shared _fields layout in call order. textBox, dropdown, caption
 * and labelRow make styled parts without placing them, and coordinateRow combines such parts into
 * one degree, minute and second line. The caller has to add what they return to a layout, which
 * then gives it a parent.
 */
#include "ui/common/kit/admin_form_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "state/form/coordinate_parts_controller.h"
#include "ui/common/app_style.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/fitting_scroll_area.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/outlined_button.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kFieldGap = AppStyle::kFormRowGap;
// The forms are 480 wide, the scroll bar's gap included.
constexpr int kFormWidth = 480;
// The fields are narrower than the form by one row gap, which stays free at the right for the
// scroll bar.
constexpr int kColumnWidth = kFormWidth - kFieldGap;
constexpr int kLabelGap = AppStyle::kFormLabelGap;
constexpr int kInputHeight = 48;
constexpr int kButtonWidth = 160;
constexpr int kExpandIconSize = 24;
constexpr TextStyle kFieldLabel{16, QFont::Bold};
constexpr TextStyle kInput{16, QFont::Normal};
constexpr TextStyle kRequiredNote{14, QFont::Bold, AppStyle::kDanger};
// Between a label and the marks beside it.
constexpr int kLabelRowGap = 8;

// The widget class goes in twice: "QLineEdit" gives a QLineEdit rule with a 1px border and a
// QLineEdit:focus rule with a 2px one. Naming the class keeps the style off children of other
// classes, such as the icon label inside a dropdown.
QString inputStyleSheet(const QString &type)
{
    return u"%1 { background: %2; border: 1px solid %3; border-radius: 4px; padding: 0 12px; }"
           "%1:focus { border: 2px solid %4; }"_s.arg(type, AppStyle::kWhite.name(), AppStyle::kDisabledFill.name(),
                                                      AppStyle::kPrimary.name());
}

} // namespace

AdminFormDialog::AdminFormDialog(const QString &title, const QString &doneLabel, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _fields(new QVBoxLayout),
      _done(new GradientButton(doneLabel, kButtonWidth)),
      _cancel(new OutlinedButton(u"キャンセル"_s, AppStyle::blackFontButton(), AppStyle::kBodyBold))
{
    addText(title, AppStyle::kTitle);

    auto *scroll = new FittingScrollArea;
    scroll->setObjectName(u"formColumn"_s);
    scroll->setFixedWidth(kColumnWidth + kFieldGap);
    auto *holder = new QWidget;
    holder->setFixedWidth(kColumnWidth);
    holder->setLayout(_fields);
    _fields->setContentsMargins(0, 0, 0, 0);
    _fields->setSpacing(kFieldGap);
    // Keeps the holder's size limits in step with the layout's content, so a row added after
    // setWidget makes the column taller instead of being squeezed.
    _fields->setSizeConstraint(QLayout::SetMinAndMaxSize);
    scroll->setWidget(holder);
    // The stretch gives the scroll area the spare height, while the title and the buttons stay
    // outside it and do not scroll.
    column()->addWidget(scroll, 1, Qt::AlignHCenter);

    QHBoxLayout *buttons = addButtonRow();
    _done->setObjectName(u"doneButton"_s);
    _cancel->setObjectName(u"cancelButton"_s);
    buttons->addWidget(_done);
    // AlertDialog gives the first focus to the last usable button of this row, so in this order it
    // lands on cancel; swapping the two would put it on the done button.
    buttons->addWidget(_cancel);
}

AdminFormDialog::~AdminFormDialog() = default;

// Returns the row that holds both label and input, so a caller can hide or show the two together.
// An empty label adds no widget, so the input then starts at the top of the row.
QWidget *AdminFormDialog::addField(const QString &label, QWidget *input)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kLabelGap);
    if (!label.isEmpty()) {
        layout->addWidget(kFieldLabel.label(label));
    }
    layout->addWidget(input);
    _fields->addWidget(row);
    return row;
}

void AdminFormDialog::addToColumn(QWidget *widget)
{
    _fields->addWidget(widget);
}

QLineEdit *AdminFormDialog::textBox(const QString &hint, int width)
{
    auto *edit = new QLineEdit;
    kInput.apply(edit);
    edit->setPlaceholderText(hint);
    edit->setFixedHeight(kInputHeight);
    edit->setStyleSheet(inputStyleSheet(u"QLineEdit"_s));
    // A width of 0 or less sets nothing, and the surrounding layout decides how wide the box gets.
    if (width > 0) {
        edit->setFixedWidth(width);
    }
    return edit;
}

QComboBox *AdminFormDialog::dropdown(const QString &hint)
{
    auto *box = new QComboBox;
    kInput.apply(box);
    box->setPlaceholderText(hint);
    box->setFixedHeight(kInputHeight);
    // As wide as the column whatever its items: a long name is cut in the box, not widening the form past it.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The size hint now counts one character plus the icon instead of the longest item.
    box->setMinimumContentsLength(1);
    box->setStyleSheet(inputStyleSheet(u"QComboBox"_s) + u"QComboBox::drop-down { border: none; width: 40px; }"
                                                         "QComboBox::down-arrow { image: none; }"_s);
    box->view()->setObjectName(u"dropdownList"_s);
    // The expand glyph over the arrow's place; it lets clicks through to the box.
    auto *expand = new QLabel(box);
    expand->setObjectName(u"expandIcon"_s);
    expand->setAttribute(Qt::WA_TransparentForMouseEvents);
    expand->setPixmap(HovantaIcons::icon(HovantaIcons::expand, kExpandIconSize, AppStyle::kBlack)
                          .pixmap(kExpandIconSize, kExpandIconSize));
    // With 8 px to its right the 24 px glyph is centred 20 px from the edge, the middle of the 40
    // px drop-down area styled above.
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->addStretch(1);
    layout->addWidget(expand);
    return box;
}

QWidget *AdminFormDialog::caption(const QString &text)
{
    return kInput.label(text);
}

// boxes and nodes must both be in the order degrees, minutes, seconds, as the loop pairs them by
// index. With the prefix "lat" the boxes are named latDegInput, latMinInput and latSecInput.
QWidget *AdminFormDialog::coordinateRow(const QString &keyPrefix, const std::array<TextController *, 3> &boxes,
                                        const std::array<FocusNode *, 3> &nodes, int boxWidth, int gap)
{
    const QString parts[] = {u"Deg"_s, u"Min"_s, u"Sec"_s};
    const QString units[] = {u"度"_s, u"分"_s, u"秒"_s};
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    for (std::size_t i = 0; i < 3; ++i) {
        QLineEdit *box = textBox(QString(), boxWidth);
        box->setObjectName(keyPrefix + parts[i] + u"Input"_s);
        box->setAlignment(Qt::AlignCenter);
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        // The hint above only suggests a keyboard; this filter is what drops a typed minus sign or
        // decimal point. No maximum is passed, so the length is not limited here.
        LineEditBinder::bind(box, boxes[i], nodes[i], InputFilters::digitsOnly());
        layout->addWidget(box);
        layout->addWidget(caption(units[i]));
    }
    layout->addStretch(1);
    return row;
}

QWidget *AdminFormDialog::coordinateRow(const QString &keyPrefix, const CoordinatePartsController &parts, bool latitude,
                                        int boxWidth, int gap)
{
    using Part = CoordinatePartsController::Part;
    // One list in degree, minute, second order serves both the boxes and the focus nodes, so each
    // box is bound with its own node.
    const std::array<Part, 3> which = latitude ? std::array{Part::latitudeDeg, Part::latitudeMin, Part::latitudeSec}
                                               : std::array{Part::longitudeDeg, Part::longitudeMin, Part::longitudeSec};
    QWidget *row =
        coordinateRow(keyPrefix, {parts.box(which[0]), parts.box(which[1]), parts.box(which[2])},
                      {parts.focusNode(which[0]), parts.focusNode(which[1]), parts.focusNode(which[2])}, boxWidth, gap);
    row->setObjectName(keyPrefix + u"Dms"_s);
    return row;
}

QWidget *AdminFormDialog::labelRow(const QString &label, bool required, QWidget *trailing)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kLabelRowGap);
    layout->addWidget(AppStyle::kBodyBold.label(label));
    if (required) {
        layout->addWidget(requiredNote(u"※必須"_s));
    }
    if (trailing) {
        layout->addWidget(trailing);
    }
    // Takes the spare width, so the label and its marks stay together at the left.
    layout->addStretch(1);
    return row;
}

QWidget *AdminFormDialog::requiredNote(const QString &text)
{
    return kRequiredNote.label(text);
}

} // namespace hv
