/*
 * Shows address rows in a list that paints them itself, and a bar of buttons that send out scroll
 * offsets. Rows enter the record model through setRows, the delegate paints from that same model,
 * and a click leaves as rowTapped with a copy of the record. The bar keeps the offsets of its last
 * setOffsets call and emits one of them when a head is pressed. That value is in pixels, as
 * animateTo expects, but neither widget refers to the other.
 */
#include "ui/common/menu/search_address/search_address_list.h"

#include <utility>

#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kSearchAddressListRowPadding = 10;
constexpr int kSearchAddressListLabelWidth = 18;
constexpr int kSearchAddressListLabelGap = 20;
constexpr int kSearchAddressListNameWidth = 139;
constexpr int kRubyWidth = 120;
constexpr int kRowRadius = 8;
constexpr int kSmallestLabel = 9;
constexpr int kScrollMillis = 500;
constexpr int kIndexBarHeight = 42;
constexpr QColor kSelectedRow{0x01, 0x84, 0xFC};
// A head without rows is drawn in the bar's own colour, so only the usable heads show.
constexpr QColor kIndexBar{0x24, 0x24, 0x24};
constexpr TextStyle kLabelText{16, QFont::Bold, AppStyle::kWhite};
constexpr TextStyle kSearchAddressListNameText{16, QFont::Normal, AppStyle::kWhite};
constexpr TextStyle kSelectedNameText{16, QFont::Bold, AppStyle::kWhite};
constexpr TextStyle kRubyText{13, QFont::Normal, AppStyle::kWhite};

void drawText(QPainter &painter, const QRect &area, const TextStyle &style, const QString &text)
{
    // The font goes in first because fontMetrics() measures with the painter's current font; text
    // wider than the area then ends in an ellipsis.
    painter.setFont(style.font());
    painter.setPen(style.colour);
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width());
    painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter), shown);
}

// A label wider than its column (the code of a city without ruby) is drawn smaller into the column and its
// gap, so that it shows whole.
void drawLabel(QPainter &painter, const QRect &area, const QString &label)
{
    QFont font = kLabelText.font();
    const QRect room(area.topLeft(), QSize(area.width() + kSearchAddressListLabelGap - 2, area.height()));
    // Size 16 has to fit the 18 px column alone; the sizes from 15 down to 10 may use 18 + 20 - 2
    // = 36 px, which leaves 2 px before the name. A label too wide even at 10 is drawn at 10,
    // without an ellipsis.
    for (int size = kLabelText.pixelSize; size > kSmallestLabel; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(label) <=
            (size == kLabelText.pixelSize ? area.width() : room.width())) {
            break;
        }
    }
    painter.setFont(font);
    painter.setPen(kLabelText.colour);
    painter.drawText(room, int(Qt::AlignLeft | Qt::AlignVCenter), label);
}

} // namespace

SearchAddressList::SearchAddressList(QWidget *parent)
    : QListView(parent),
      _model(new RecordTableModel<AddressRow>({RecordColumn<AddressRow>::of(u""_s, &AddressRow::name)}, this)),
      _scroll(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    setObjectName(u"address_scroll_view"_s);
    setModel(_model);
    // The delegate keeps a reference to the model, so the model must exist for as long as rows are
    // painted; the list is the parent of both.
    setItemDelegate(new SearchAddressRowDelegate(*_model, this));
    setUniformItemSizes(true);
    // Makes the scroll bar count pixels. Offsets are row numbers times the row height, so counting
    // by item would send animateTo to the wrong place.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The highlight comes from the record's `selected` flag, not from the view's own selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(u"QListView { background: transparent; }"_s);
    _scroll->setDuration(kScrollMillis);
    _scroll->setEasingCurve(QEasingCurve::InOutCubic);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < _model->rowCount()) {
            // A copy: the tap replaces the rows.
            const AddressRow row = _model->recordAt(index.row());
            emit rowTapped(row);
        }
    });
}

SearchAddressList::~SearchAddressList() = default;

void SearchAddressList::setRows(QList<AddressRow> rows)
{
    _model->setRecords(std::move(rows));
}

void SearchAddressList::animateTo(int offset)
{
    // A press during a running scroll starts again from where the list is now. The scroll bar
    // keeps its value within its range: with a maximum of 140, an offset of 324 stops at 140, the
    // end of the list.
    _scroll->stop();
    _scroll->setStartValue(verticalScrollBar()->value());
    _scroll->setEndValue(offset);
    _scroll->start();
}

SearchAddressRowDelegate::SearchAddressRowDelegate(const RecordTableModel<AddressRow> &model, QObject *parent)
    : QStyledItemDelegate(parent), _model(model)
{}

SearchAddressRowDelegate::~SearchAddressRowDelegate() = default;

void SearchAddressRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // An index beyond the model's present rows paints nothing, so recordAt is not asked for a row
    // that is gone.
    if (index.row() >= _model.rowCount()) {
        return;
    }
    const AddressRow &row = _model.recordAt(index.row());
    // The view paints its rows with one painter, so the font, pen and render hint set here must
    // not reach the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = option.rect;
    if (row.selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(area), kRowRadius, kRowRadius);
        painter->fillPath(shape, kSelectedRow);
    }
    // For a row starting at 0, the label begins at 10, the name at 10 + 18 + 20 = 48 and the ruby
    // at 48 + 139 = 187, ending at 307.
    int x = area.left() + kSearchAddressListRowPadding;
    drawLabel(*painter, QRect(x, area.top(), kSearchAddressListLabelWidth, area.height()), row.label);
    x += kSearchAddressListLabelWidth + kSearchAddressListLabelGap;
    drawText(*painter, QRect(x, area.top(), kSearchAddressListNameWidth, area.height()),
             row.selected ? kSelectedNameText : kSearchAddressListNameText, row.name);
    x += kSearchAddressListNameWidth;
    drawText(*painter, QRect(x, area.top(), kRubyWidth, area.height()), kRubyText, row.ruby);
    painter->restore();
}

QSize SearchAddressRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // 317 px wide, both paddings included. The height must stay kAddressRowHeight, because the
    // index offsets are multiples of it.
    return {kSearchAddressListRowPadding * 2 + kSearchAddressListLabelWidth + kSearchAddressListLabelGap +
                kSearchAddressListNameWidth + kRubyWidth,
            kAddressRowHeight};
}

SearchAddressIndexBar::SearchAddressIndexBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"address_index_bar"_s);
    setFixedHeight(kIndexBarHeight);
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#address_index_bar { background: %1; }"
                  " QPushButton { background: transparent; border: none; color: white; }"
                  " QPushButton:disabled { color: %1; }"_s.arg(kIndexBar.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (std::size_t head = 0; head < kAddressIndexHeads.size(); ++head) {
        auto *button = new QPushButton(kAddressIndexHeads[head].toString());
        button->setObjectName(u"address_index_%1"_s.arg(head));
        button->setFont(kLabelText.font());
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setEnabled(false);
        // The offset is looked up at the press, not when connecting, so the handler follows later
        // setOffsets calls.
        connect(button, &QPushButton::clicked, this, [this, head] { emit headPressed(_offsets[head]); });
        // Equal stretch shares the width evenly. Adding the button to the bar's layout also makes
        // the bar its parent.
        row->addWidget(button, 1);
        _heads.append(button);
    }
}

SearchAddressIndexBar::~SearchAddressIndexBar() = default;

void SearchAddressIndexBar::setOffsets(const AddressIndexOffsets &offsets)
{
    _offsets = offsets;
    for (std::size_t head = 0; head < offsets.size(); ++head) {
        // Relies on _heads having the order of kAddressIndexHeads. A disabled button emits no
        // click, so the -1 of a head without rows is not sent out as an offset.
        _heads.at(qsizetype(head))->setEnabled(offsets[head] != -1);
    }
}

} // namespace hv
