/*
 * Lays out the frame that forms share and builds the inputs that go into it. The constructor
 * stacks the title, a scrolling body and the button row; body.columns decides which of two layouts
 * the body gets, and the methods that fill the body afterwards rely on that choice. The static
 * builders touch no state of a dialog, and the widgets they return have no parent until the caller
 * puts them in a layout. For a multi-line box the text is kept equal in the box and in a
 * controller that the caller supplies.
 */
#include "ui/common/kit/form_dialog.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "state/form/coordinate_parts_controller.h"
#include "state/form/text_controller.h"
#include "ui/common/app_style.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/fitting_scroll_area.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kFormDialogFieldGap = AppStyle::kFormRowGap;
// Between three columns, and the least room left beside the form in its window.
constexpr int kColumnGap = 24;
// Right of three columns, for the scroll bar drawn over them.
constexpr int kColumnsScrollBarRoom = 8;
constexpr int kFormDialogLabelGap = AppStyle::kFormLabelGap;
constexpr int kFormDialogInputHeight = 48;
constexpr int kFormDialogButtonWidth = 160;
constexpr int kExpandIconSize = 24;
constexpr TextStyle kFieldLabel{16, QFont::Bold};
constexpr TextStyle kInput{16, QFont::Normal};
constexpr TextStyle kRequiredNote{14, QFont::Bold, AppStyle::kDanger};
// Between a label and the marks beside it.
constexpr int kLabelRowGap = 8;

// `type` is the widget class used as the selector, and both rules repeat it, so the look applies
// to that class and does not spill over to other widgets inside the input.
QString inputStyleSheet(const QString &type)
{
    return u"%1 { background: %2; border: 1px solid %3; border-radius: 4px; padding: 0 12px; }"
           "%1:focus { border: 2px solid %4; }"_s.arg(type, AppStyle::kWhite.name(), AppStyle::kDisabledFill.name(),
                                                      AppStyle::kPrimary.name());
}

} // namespace

FormDialog::FormDialog(const QString &title, const QString &doneLabel, FormBody body, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _body(body),
      _done(new GradientButton(doneLabel, kFormDialogButtonWidth)),
      _cancel(new OutlinedButton(u"キャンセル"_s, AppStyle::blackFontButton(), AppStyle::kBodyBold)),
      _overlay(new RequestOverlay(this))
{
    QLabel *heading = AppStyle::kTitle.label(title, Qt::AlignCenter);
    heading->setObjectName(u"title"_s);
    column()->addWidget(heading, 0, Qt::AlignHCenter);

    auto *scroll = new FittingScrollArea;
    auto *holder = new QWidget;
    // Only one of _columns and _fields is set here and the other stays null. setColumns therefore
    // needs a three-column body, addField and addToColumn a body of one column.
    if (body.columns == 3) {
        scroll->setObjectName(u"formColumns"_s);
        _columns = new QGridLayout(holder);
        _columns->setContentsMargins(0, 0, kColumnsScrollBarRoom, 0);
        _columns->setHorizontalSpacing(kColumnGap);
        // Equal stretch factors share the spare width evenly among the columns.
        for (int i = 0; i < 3; ++i) {
            _columns->setColumnStretch(i, 1);
        }
        // Only an upper bound for now: the window's width is looked up in showEvent, which then
        // fixes the final width.
        setMaximumWidth(body.width);
        scroll->setWidget(holder);
        column()->addWidget(scroll, 1);
    } else {
        scroll->setObjectName(u"formColumn"_s);
        scroll->setFixedWidth(body.width);
        // body.width covers the whole scroll area. The content is narrower by kFormDialogFieldGap,
        // which leaves a strip for the vertical scroll bar.
        holder->setFixedWidth(body.width - kFormDialogFieldGap);
        _fields = new QVBoxLayout(holder);
        _fields->setContentsMargins(0, 0, 0, 0);
        _fields->setSpacing(kFormDialogFieldGap);
        // Ties the holder's minimum and maximum size to those of the layout, so they are updated
        // as the subclass adds rows.
        _fields->setSizeConstraint(QLayout::SetMinAndMaxSize);
        scroll->setWidget(holder);
        column()->addWidget(scroll, 1, Qt::AlignHCenter);
    }

    QHBoxLayout *buttons = addButtonRow();
    _done->setObjectName(u"doneButton"_s);
    _cancel->setObjectName(u"cancelButton"_s);
    buttons->addWidget(_done);
    buttons->addWidget(_cancel);
}

FormDialog::~FormDialog() = default;

QWidget *FormDialog::addField(const QString &label, QWidget *input)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kFormDialogLabelGap);
    // An empty label adds no widget, so the input starts at the top of the row without the label
    // gap above it.
    if (!label.isEmpty()) {
        layout->addWidget(kFieldLabel.label(label));
    }
    layout->addWidget(input);
    _fields->addWidget(row);
    // Hiding the returned row hides the label together with its input.
    return row;
}

void FormDialog::addToColumn(QWidget *widget)
{
    _fields->addWidget(widget);
}

void FormDialog::setColumns(QWidget *left, QWidget *centre, QWidget *right)
{
    _columns->addWidget(left, 0, 0, Qt::AlignTop);
    _columns->addWidget(centre, 0, 1, Qt::AlignTop);
    _columns->addWidget(right, 0, 2, Qt::AlignTop);
}

void FormDialog::closeWith(DialogActionType action)
{
    // A form that no navigator holds stays as it is.
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, action);
    }
}

void FormDialog::showEvent(QShowEvent *event)
{
    AlertDialog::showEvent(event);
    // The exchange lets this run on the first show only, so a later show keeps the width. The
    // column test comes first, so a one-column form never sets _fitted. With a body width of 1200,
    // a window of 1000 gives 1000 - 2 * 24 = 952, and a window of 1400 gives 1200. Without a
    // parent widget only the maximum width from the constructor applies.
    if (_body.columns == 3 && !std::exchange(_fitted, true)) {
        // As wide as the window allows, at most the body's width.
        if (const QWidget *window = parentWidget()) {
            setFixedWidth(std::min(_body.width, window->width() - 2 * kColumnGap));
        }
    }
}

QLineEdit *FormDialog::textBox(const QString &hint, int width)
{
    auto *edit = new QLineEdit;
    kInput.apply(edit);
    edit->setPlaceholderText(hint);
    edit->setFixedHeight(kFormDialogInputHeight);
    edit->setStyleSheet(inputStyleSheet(u"QLineEdit"_s));
    // At 0 no width is fixed and the layout decides it.
    if (width > 0) {
        edit->setFixedWidth(width);
    }
    return edit;
}

QComboBox *FormDialog::dropdown(const QString &hint)
{
    auto *box = new QComboBox;
    kInput.apply(box);
    box->setPlaceholderText(hint);
    box->setFixedHeight(kFormDialogInputHeight);
    // As wide as the column whatever its items: a long name is cut in the box, not widening the form past it.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(1);
    // The style's own arrow is blanked because showExpandIcon lays a label over its place.
    box->setStyleSheet(inputStyleSheet(u"QComboBox"_s) + u"QComboBox::drop-down { border: none; width: 40px; }"
                                                         "QComboBox::down-arrow { image: none; }"_s);
    box->view()->setObjectName(u"dropdownList"_s);
    showExpandIcon(box);
    return box;
}

void FormDialog::showExpandIcon(QComboBox *box)
{
    auto *expand = new QLabel(box);
    expand->setObjectName(u"expandIcon"_s);
    // The label lies on top of the box and would otherwise take the mouse presses meant to open
    // the list.
    expand->setAttribute(Qt::WA_TransparentForMouseEvents);
    expand->setPixmap(HovantaIcons::icon(HovantaIcons::expand, kExpandIconSize, AppStyle::kBlack)
                          .pixmap(kExpandIconSize, kExpandIconSize));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 8, 0);
    // The stretch pushes the icon to the right edge and keeps it there when the box is resized.
    layout->addStretch(1);
    layout->addWidget(expand);
}

void FormDialog::setItems(QComboBox *box, const QStringList &texts, int current)
{
    // clear, addItems and setCurrentIndex would each be able to emit a change of index, which a
    // listener would take for a choice by the user. The blocker ends with the method.
    const QSignalBlocker quiet(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) {
        shown << box->itemText(i);
    }
    // Texts are compared in order, so the same names in another order are a refill. With "A", "B"
    // in the box and the same two passed in, only the selection below can change.
    if (shown != texts) {
        box->clear();
        box->addItems(texts);
    }
    // Needed after a refill as well, since clear has dropped the earlier selection.
    box->setCurrentIndex(current);
}

QPlainTextEdit *FormDialog::multiLineBox(const QString &key, TextController *controller, int limit, int height,
                                         std::function<void()> edited)
{
    auto *box = new QPlainTextEdit;
    box->setObjectName(key);
    box->setFixedHeight(height);
    AppStyle::kBody.apply(box);
    QObject::connect(controller, &TextController::textChanged, box, [box, controller] {
        // Stops the two connections from chasing each other: typing "ab" sets the controller to
        // "ab", and its signal then finds equal texts and leaves the box alone. Setting the text
        // again would also throw away the cursor position and the undo history.
        if (box->toPlainText() != controller->text()) {
            // The form's own change, not an edit: it must not make the form ready.
            const QSignalBlocker blocker(box);
            box->setPlainText(controller->text());
        }
    });
    CodePointLimitValidator::install(box, limit);
    // The controller is updated before `edited` runs, so the callback can read the new text from
    // it. It is captured as a plain pointer and has to stay alive for as long as the box can be
    // edited.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, controller, edited = std::move(edited)] {
        controller->setText(box->toPlainText());
        edited();
    });
    return box;
}

QWidget *FormDialog::caption(const QString &text)
{
    return kInput.label(text);
}

QWidget *FormDialog::coordinateRow(const QString &keyPrefix, const std::array<TextController *, 3> &boxes,
                                   const std::array<FocusNode *, 3> &nodes, int boxWidth, int gap)
{
    const QString parts[] = {u"Deg"_s, u"Min"_s, u"Sec"_s};
    const QString units[] = {u"度"_s, u"分"_s, u"秒"_s};
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    // The index runs through names, units, controllers and focus nodes alike, so the caller's
    // arrays must be in the order degrees, minutes, seconds. A keyPrefix of "start" names the
    // boxes startDegInput, startMinInput and startSecInput.
    for (std::size_t i = 0; i < 3; ++i) {
        QLineEdit *box = textBox(QString(), boxWidth);
        box->setObjectName(keyPrefix + parts[i] + u"Input"_s);
        box->setAlignment(Qt::AlignCenter);
        // Merely a hint for input methods such as an on-screen keyboard; it does not hold back a
        // physical one, which is why the binding below also gets a digits filter.
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        LineEditBinder::bind(box, boxes[i], nodes[i], InputFilters::digitsOnly());
        layout->addWidget(box);
        layout->addWidget(caption(units[i]));
    }
    // Takes up the spare width, so that the boxes and units stay together at the left.
    layout->addStretch(1);
    return row;
}

QWidget *FormDialog::coordinateRow(const QString &keyPrefix, const CoordinatePartsController &parts, bool latitude,
                                   int boxWidth, int gap)
{
    using Part = CoordinatePartsController::Part;
    // The order here fixes which part lands in which box: the other overload pairs the entries
    // with its names and units by position.
    const std::array<Part, 3> which = latitude ? std::array{Part::latitudeDeg, Part::latitudeMin, Part::latitudeSec}
                                               : std::array{Part::longitudeDeg, Part::longitudeMin, Part::longitudeSec};
    QWidget *row =
        coordinateRow(keyPrefix, {parts.box(which[0]), parts.box(which[1]), parts.box(which[2])},
                      {parts.focusNode(which[0]), parts.focusNode(which[1]), parts.focusNode(which[2])}, boxWidth, gap);
    row->setObjectName(keyPrefix + u"Dms"_s);
    return row;
}

QWidget *FormDialog::labelRow(const QString &label, bool required, QWidget *trailing)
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
    // Keeps the label and its marks at the left, whatever the width of the row.
    layout->addStretch(1);
    return row;
}

QWidget *FormDialog::requiredNote(const QString &text)
{
    return kRequiredNote.label(text);
}

} // namespace hv
