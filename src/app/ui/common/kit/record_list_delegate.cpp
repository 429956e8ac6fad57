/*
 * Paints a list's rows, cells and buttons alike, without a widget per row, and turns mouse and key
 * events back into presses. One layout object gives the rectangles for both painting and hit
 * testing, so what is drawn and what reacts agree. The hovered, pressed and focused hits are the
 * state the two sides share: the event handlers change them and repaint the rows concerned, and
 * paint() picks the shade from them. Presses leave as buttonClicked or cellClicked with the row
 * number.
 */
#include "ui/common/kit/record_list_delegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/common/kit/ink_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/record_table_model.h"

namespace hv {

RecordListDelegate::RecordListDelegate(QList<ListColumn> columns, QList<RowButton> buttons, QAbstractItemView *view)
    : QStyledItemDelegate(view), _layout(std::move(columns), std::move(buttons), AppStyle::kBody.font()), _view(view),
      _viewport(view->viewport()), _cellColour(AppStyle::kBody.colour)
{
    // The view does not take ownership of a delegate set this way; it owns this one as the parent
    // given to the base class.
    view->setItemDelegate(this);
    // Without tracking, move events come only while a mouse button is held, and nothing would be
    // shaded on hover.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    // Keyboard focus goes to row buttons alone, so a list without them gets no key filter; links
    // and tick boxes answer to the mouse.
    if (!_layout.buttons().isEmpty()) {
        view->setFocusPolicy(Qt::TabFocus);
        view->installEventFilter(this);
    }
}

RecordListDelegate::~RecordListDelegate() = default;

QSize RecordListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Every row spans the viewport: its cells wrap at the width they get there.
    const int width = _viewport->width();
    return {width, _layout.rowHeight(index, width)};
}

void RecordListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect row = option.rect;
    const int lineSpacing = QFontMetrics(_layout.cellFont()).lineSpacing();
    painter->setFont(_layout.cellFont());
    painter->setPen(_cellColour);
    for (int c = 0; c < _layout.columns().size(); ++c) {
        if (_layout.columns().at(c).kind != CellKind::text) {
            paintCell(*painter, index, row, c);
            continue;
        }
        const QRect area = _layout.textRect(row, c);
        const QStringList lines = _layout.visibleLines(index, c, row.width());
        // The cell is centred in the row above its divider, as tall as its lines.
        int y =
            row.top() + (row.height() - 1 - static_cast<int>(std::max<qsizetype>(lines.size(), 1)) * lineSpacing) / 2;
        // In a row 61 px high at top 0, two lines of 20 px start at (61 - 1 - 40) / 2 = 10 and at
        // 30.
        for (const QString &line : lines) {
            painter->drawText(QRect(area.left(), y, area.width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineSpacing;
        }
    }
    for (int b = 0; b < _layout.buttons().size(); ++b) {
        if (!_layout.showsButton(index, b)) {
            continue;
        }
        const Hit here{index, b};
        qreal shade = 0;
        // One shade applies at a time: a press wins over the focus, and the focus over hovering.
        // The focus shade also needs the view to hold the focus, because _focused is kept after it
        // leaves.
        if (_pressed == here) {
            shade = InkButton::kSplashOpacity;
        } else if (_view->hasFocus() && _focused == here) {
            shade = InkButton::kFocusOpacity;
        } else if (_hovered == here) {
            shade = InkButton::kHoverOpacity;
        }
        paintButton(*painter, _layout.buttonRect(row, b), b, shade);
    }
    painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), AppStyle::kDivider);
    painter->restore();
}

void RecordListDelegate::paintButton(QPainter &painter, const QRect &area, int button, qreal shade) const
{
    const RowButton &look = _layout.buttons().at(button);
    // The frame is always drawn enabled: a button that a row does not offer is skipped in paint()
    // rather than greyed.
    const QPainterPath shape = OutlinedButton::paintFrame(painter, area, look.style, true);
    const QSize iconSize(kIconSize, kIconSize);
    // The pixmap is made for the view's pixel ratio so that the icon stays sharp on a scaled
    // screen.
    const QPixmap icon = look.icon.isNull() ? QPixmap() : look.icon.pixmap(iconSize, _view->devicePixelRatioF());
    InkButton::paintLabel(painter, area, look.labelStyle.font(), look.label, icon, iconSize, look.style.label);
    if (shade > 0) {
        QColor ink = look.style.label;
        ink.setAlphaF(static_cast<float>(shade));
        painter.fillPath(shape, ink);
    }
}

void RecordListDelegate::paintCell(QPainter &painter, const QModelIndex &index, const QRect &row, int column) const
{
    const QRect pressable = _layout.pressableRect(index, row, column);
    if (_layout.columns().at(column).kind == CellKind::check) {
        QStyleOptionButton box;
        box.rect = pressable;
        // The mark follows the model's raw value. A press only emits cellClicked, so the tick
        // changes once the model does.
        box.state = QStyle::State_Enabled |
                    (index.siblingAtColumn(column).data(RecordTableModelBase::kRawRole).toBool() ? QStyle::State_On
                                                                                                 : QStyle::State_Off);
        if (_hovered == Hit{index, -1, column}) {
            box.state |= QStyle::State_MouseOver;
        }
        _view->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, _view);
        return;
    }
    QFont font = _layout.cellFont();
    font.setUnderline(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(AppStyle::kPrimary);
    const int lineSpacing = QFontMetrics(_layout.cellFont()).lineSpacing();
    int y = pressable.top();
    for (const QString &line : _layout.visibleLines(index, column, row.width())) {
        // Each line gets the full width of the text area, not that of the pressable part, which
        // gives only the left edge and the top.
        painter.drawText(QRect(pressable.left(), y, _layout.textRect(row, column).width(), lineSpacing),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
    painter.restore();
}

RecordListDelegate::Hit RecordListDelegate::hitAt(QPoint position) const
{
    const QModelIndex index = _view->indexAt(position);
    if (!index.isValid()) {
        return {};
    }
    const QRect row = _view->visualRect(index);
    for (int b = 0; b < _layout.buttons().size(); ++b) {
        // Buttons are tested before cells and so win any overlap. A button the row does not show
        // is passed over, as in paint().
        if (_layout.showsButton(index, b) && _layout.buttonRect(row, b).contains(position)) {
            return {index, b};
        }
    }
    for (int c = 0; c < _layout.columns().size(); ++c) {
        if (_layout.pressableRect(index, row, c).contains(position)) {
            // Button -1 marks a hit on a cell; the release handler chooses its signal by that.
            return {index, -1, c};
        }
    }
    return {};
}

void RecordListDelegate::repaint(const Hit &hit) const
{
    if (hit.index.isValid()) {
        _viewport->update(_view->visualRect(hit.index));
    }
}

// Finds the next shown button from `from`, with step 1 forwards or -1 backwards, and returns an
// empty hit past either end. Without a starting button it begins at the first button of the first
// row, or at the last button of the last row when going back.
RecordListDelegate::Hit RecordListDelegate::stepFocus(const Hit &from, int step) const
{
    const QAbstractItemModel *model = _view->model();
    if (!model || _layout.buttons().isEmpty()) {
        return {};
    }
    const int last = static_cast<int>(_layout.buttons().size()) - 1;
    const bool fresh = !from.index.isValid() || from.button < 0;
    int row = fresh ? (step > 0 ? 0 : model->rowCount() - 1) : from.index.row();
    int button = fresh ? (step > 0 ? 0 : last) : from.button + step;
    // Changing rows enters the new one at its near end. With two buttons, stepping forward from
    // row 0, button 1 makes button 2, which ends the inner loop at once, and the search goes on at
    // row 1, button 0.
    for (; row >= 0 && row<model->rowCount(); row += step, button = step> 0 ? 0 : last) {
        const QModelIndex index = model->index(row, 0);
        for (; button >= 0 && button <= last; button += step) {
            if (_layout.showsButton(index, button)) {
                return {index, button};
            }
        }
    }
    return {};
}

bool RecordListDelegate::keyboardEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Tabbing in starts at the end the user came from. Other reasons, such as the window
        // becoming active again, keep the button focused before if its index is still valid.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || !_focused.index.isValid()) {
            _focused = stepFocus({}, reason == Qt::BacktabFocusReason ? -1 : 1);
        }
        repaint(_focused);
        return false;
    }
    case QEvent::FocusOut:
        repaint(_focused);
        return false;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift is not in this mask, since Shift+Tab arrives as Key_Backtab with Shift held.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return false;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const Hit next = stepFocus(_focused, key->key() == Qt::Key_Tab ? 1 : -1);
            if (next.button < 0) {
                // Past the last button the focus moves on to the next widget.
                return false;
            }
            // The row being left is repainted before _focused changes and the new one after it,
            // once scrolling has settled where that row lies.
            repaint(_focused);
            _focused = next;
            _view->scrollTo(next.index);
            repaint(_focused);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
            // The row may have stopped offering the button since it got the focus, so this is
            // asked again at the press.
            if (_focused.index.isValid() && _focused.button >= 0 &&
                _layout.showsButton(_focused.index, _focused.button)) {
                // Last: a receiver may close the page that holds the list.
                emit buttonClicked(_focused.index.row(), _focused.button);
            }
            // The key is consumed even when nothing was pressed, so the view's own handling of
            // Enter and Space does not run.
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool RecordListDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The view is no editor: the base class would take its Tab for an editor's.
    if (watched == _view) {
        return keyboardEvent(event);
    }
    if (watched != _viewport) {
        return QStyledItemDelegate::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Leave: {
        const Hit hit =
            event->type() == QEvent::Leave ? Hit{} : hitAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // Moves within the same button or cell change nothing and cost no repaint.
        if (!(hit == _hovered)) {
            repaint(_hovered);
            _hovered = hit;
            repaint(_hovered);
            if (hit.pressable()) {
                _viewport->setCursor(Qt::PointingHandCursor);
            } else {
                _viewport->unsetCursor();
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A second press of a double click is a press, as on a button.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const Hit hit = mouse->button() == Qt::LeftButton ? hitAt(mouse->position().toPoint()) : Hit{};
        if (hit.pressable()) {
            _pressed = hit;
            repaint(hit);
            // Consuming the press keeps the view from treating it as a press on the row. Other
            // mouse buttons and presses beside the targets still reach the view.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !_pressed.pressable()) {
            break;
        }
        // The hit is copied and _pressed cleared before any signal goes out, so the shade is gone
        // and no member is needed once a receiver runs.
        const Hit pressed = _pressed;
        _pressed = {};
        repaint(pressed);
        // A press counts only when released where it began: pressed on button 0 and released on
        // button 1 of the same row, it emits nothing.
        if (hitAt(mouse->position().toPoint()) == pressed) {
            // Last: a receiver may close the page that holds the list.
            if (pressed.button >= 0) {
                emit buttonClicked(pressed.index.row(), pressed.button);
            } else {
                emit cellClicked(pressed.index.row(), pressed.cell);
            }
        }
        return true;
    }
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace hv
