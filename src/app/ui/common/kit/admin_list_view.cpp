/*
 * Shows an administration table: a title row with a register button, and a painted panel holding a
 * header and a stacked area with the spinner, the rows or an empty page. Data arrives through
 * _binding, which leads to showRows for a list and, through the onShown handler, to showLoading or
 * showFailure. Button presses leave as signals that carry the row number. The header and each row
 * are separate layouts, so they line up only while they use the same widths, paddings and button
 * space. The row and button names are read while a row is built, so they have to be set before the
 * rows arrive.
 */
#include "ui/common/kit/admin_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "common/constant/error_dialog_type.h"
#include "common/constant/hovanta_icons.h"
#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/delete_page_column.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QMargins kPageMargins{32, 24, 32, 24};
constexpr int kTitleGap = 16;
constexpr int kRegisterWidth = 120;
constexpr int kPanelRadius = 12;
// Sets both the height of the header widget and that of the band Panel paints behind it, so the
// two stay equal.
constexpr int kHeaderHeight = 36;
constexpr int kCellPadding = 16;
constexpr int kRowVerticalPadding = 12;
constexpr int kRowButtonGap = 8;
constexpr int kIconSize = 20;
// Width limit handed to the label of a free-width cell, as its real width is known only once the
// layout has run.
constexpr int kStretchMaxWidth = 4000;
constexpr TextStyle kPageTitle{24, QFont::Bold};
constexpr TextStyle kRowButtonLabel{14, QFont::Bold};

// The style is built on first use, so it does not depend on the order in which static objects of
// other source files are set up.
const ButtonStyle &editButtonStyle()
{
    static const ButtonStyle style{AppStyle::kBlack, AppStyle::kBlack, AppStyle::kWhite,
                                   AppStyle::kOutlinedButtonRadius, QSize(88, 40)};
    return style;
}

const ButtonStyle &deleteButtonStyle()
{
    static const ButtonStyle style{AppStyle::kDanger, AppStyle::kDanger, AppStyle::kWhite,
                                   AppStyle::kOutlinedButtonRadius, QSize(88, 40)};
    return style;
}

// Both buttons, the gap between them and the padding at the right: 88 + 8 + 88 + 16 = 200.
int rowButtonsWidth()
{
    return editButtonStyle().size.width() + kRowButtonGap + deleteButtonStyle().size.width() + kCellPadding;
}

// The white rounded card under the header and rows.
class Panel final : public QWidget
{
public:
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the one-pixel outline on pixel centres; on whole coordinates
        // antialiasing would smear it over two pixels.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
        painter.fillPath(shape, AppStyle::kWhite);
        painter.setPen(AppStyle::kDivider);
        painter.drawPath(shape);
        // The header's dark band, rounded with the card at the top.
        painter.setClipPath(shape);
        // Painted after the outline, so the band also covers the border along the top 36 pixels.
        painter.fillRect(QRect(0, 0, width(), kHeaderHeight), AppStyle::kMenuBackground);
    }
};

} // namespace

AdminListView::AdminListView(const QString &title, QList<AdminColumn> columns, QWidget *parent)
    : QWidget(parent), _columns(std::move(columns)), _register(new GradientButton(u"登録"_s, kRegisterWidth)),
      _loading(new QWidget), _scroll(new QScrollArea), _empty(new QWidget),
      _binding(new AsyncValueBinding(this, {OnLoading::spinner, OnFailure::retryDialog, FollowFrom::current, false}))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(kPageMargins);
    page->setSpacing(kTitleGap);

    auto *titleRow = new QHBoxLayout;
    QLabel *titleLabel = kPageTitle.label(title);
    titleLabel->setObjectName(u"adminListTitle"_s);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    _register->setIcon(HovantaIcons::icon(HovantaIcons::add, kIconSize, AppStyle::kWhite));
    _register->setIconSize(QSize(kIconSize, kIconSize));
    // Only passes the press on; whoever listens to registerClicked decides what opens.
    connect(_register, &GradientButton::clicked, this, &AdminListView::registerClicked);
    titleRow->addWidget(_register);
    page->addLayout(titleRow);

    auto *panel = new Panel;
    auto *panelColumn = new QVBoxLayout(panel);
    // The top margin of 0 puts the header widget exactly over the painted band, and the 6 px at
    // the bottom keep the rows clear of the rounded corners.
    panelColumn->setContentsMargins(0, 0, 0, kPanelRadius / 2);
    panelColumn->setSpacing(0);
    panelColumn->addWidget(buildHeader());

    auto *loadingLayout = new QVBoxLayout(_loading);
    loadingLayout->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The holder of the rows follows the viewport's width, which gives the stretch columns their
    // free space to share.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto *areaHolder = new QWidget;
    // _area gets its value only here, so showLoading, showFailure and showRows must not be called
    // earlier in the constructor.
    _area = new QStackedLayout(areaHolder);
    _area->addWidget(_loading);
    _area->addWidget(_scroll);
    _area->addWidget(_empty);
    panelColumn->addWidget(areaHolder, 1);
    page->addWidget(panel, 1);
    // Gives the view a defined state from the start, before bind has delivered anything.
    showLoading();
    _binding->onShown([this](AsyncValueBinding::Shown shown) {
        switch (shown) {
        case AsyncValueBinding::Shown::loading:
            showLoading();
            break;
        case AsyncValueBinding::Shown::failure:
            showFailure();
            break;
        case AsyncValueBinding::Shown::content: // showRows has run
            break;
        }
    });
}

AdminListView::~AdminListView() = default;

QWidget *AdminListView::buildHeader() const
{
    auto *header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kCellPadding, 0, 0, 0);
    row->setSpacing(0);
    for (const AdminColumn &column : _columns) {
        if (column.width > 0) {
            row->addWidget(AppStyle::headerColumn(column.title, {kCellPadding, column.width}));
        } else {
            // A free-width column uses the same stretch factor and right padding as its cells in
            // buildRow, so the title stands over them.
            QLabel *label = AppStyle::kListHeader.label(column.title);
            label->setContentsMargins(0, 0, kCellPadding, 0);
            row->addWidget(label, column.stretch);
        }
    }
    // Over the row buttons.
    row->addSpacing(rowButtonsWidth());
    return header;
}

// The former rows stay in the scroll area and _rowCount is not reset, so rowCount() still gives
// the number last shown while the spinner is up.
void AdminListView::showLoading()
{
    _shown = Shown::loading;
    _area->setCurrentWidget(_loading);
}

// Only blanks the area; the retry dialog comes from the binding. _rowCount keeps its last value
// here too.
void AdminListView::showFailure()
{
    _shown = Shown::empty;
    _area->setCurrentWidget(_empty);
}

// Builds a complete new set of rows and then swaps it in, so the row numbers fit the list just
// passed: three rows are 0, 1 and 2. An empty list still counts as Shown::rows, with rowCount() 0,
// unlike the empty area after a failure.
void AdminListView::showRows(const QList<AdminRow> &rows)
{
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        column->addWidget(buildRow(i, rows.at(i)));
        column->addWidget(DeletePageColumn::divider());
    }
    // Takes the spare height when there are few rows, which keeps them at the top instead of
    // spread over the viewport.
    column->addStretch(1);
    // takeWidget hands the old rows back; one of their buttons may be the caller.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(holder);
    _rowCount = static_cast<int>(rows.size());
    _shown = Shown::rows;
    _area->setCurrentWidget(_scroll);
}

QWidget *AdminListView::buildRow(int index, const AdminRow &row)
{
    auto *widget = new QWidget;
    if (!_rowPrefix.isEmpty()) {
        widget->setObjectName(_rowPrefix + QString::number(index));
    }
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(kCellPadding, kRowVerticalPadding, kCellPadding, kRowVerticalPadding);
    layout->setSpacing(0);
    for (int c = 0; c < _columns.size(); ++c) {
        const AdminColumn &column = _columns.at(c);
        const bool fixed = column.width > 0;
        // value(c) gives an empty string when the row has fewer cells than there are columns, so a
        // short row keeps its columns in place.
        auto *cell =
            new ElidedLabel(row.cells.value(c), AppStyle::kBody, column.lines, fixed ? column.width : kStretchMaxWidth);
        cell->setObjectName(column.key + QString::number(index));
        if (fixed) {
            cell->setFixedWidth(column.width);
            layout->addWidget(cell, 0, Qt::AlignVCenter);
            layout->addSpacing(kCellPadding);
        } else {
            // Makes the layout disregard the width of the text. A long text would otherwise widen
            // its column in this row alone and push it out of line with the others.
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            cell->setContentsMargins(0, 0, kCellPadding, 0);
            layout->addWidget(cell, column.stretch, Qt::AlignVCenter);
        }
    }
    if (row.hasButtons) {
        layout->addWidget(rowButtons(index, row.canDelete), 0, Qt::AlignVCenter);
    } else {
        // 200 - 16 = 184, the width of two buttons and their gap; the row's right margin already
        // supplies the other 16.
        layout->addSpacing(rowButtonsWidth() - kCellPadding);
    }
    return widget;
}

QWidget *AdminListView::rowButtons(int index, bool canDelete)
{
    auto *buttons = new QWidget;
    auto *layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowButtonGap);
    // With numbering on, a name "edit" becomes "edit3" in row 3; with it off, the buttons of all
    // rows share one name.
    const QString suffix = _numberButtons ? QString::number(index) : QString();

    auto *edit = new OutlinedButton(u"編集"_s, editButtonStyle(), kRowButtonLabel);
    edit->setIcon(HovantaIcons::icon(HovantaIcons::edit, kIconSize, AppStyle::kBlack));
    edit->setIconSize(QSize(kIconSize, kIconSize));
    if (_editName) {
        edit->setObjectName(*_editName + suffix);
    }
    // The number is fixed when the row is built and stays right because showRows replaces all rows
    // at once. A page that reorders its list without calling showRows would match a press to the
    // wrong record.
    connect(edit, &OutlinedButton::clicked, this, [this, index] { emit editClicked(index); });
    layout->addWidget(edit);
    if (!canDelete) {
        // A widget, not a spacing: the layout puts its gap before it as before the button it stands for.
        auto *slot = new QWidget;
        slot->setFixedSize(deleteButtonStyle().size);
        layout->addWidget(slot);
        return buttons;
    }

    auto *del = new OutlinedButton(u"削除"_s, deleteButtonStyle(), TextStyle{14, QFont::Bold, AppStyle::kDanger});
    del->setIcon(HovantaIcons::icon(HovantaIcons::delete_, kIconSize, AppStyle::kDanger));
    del->setIconSize(QSize(kIconSize, kIconSize));
    if (_deleteName) {
        del->setObjectName(*_deleteName + suffix);
    }
    connect(del, &OutlinedButton::clicked, this, [this, index] { emit deleteClicked(index); });
    layout->addWidget(del);
    return buttons;
}

void AdminListView::setListName(const QString &name)
{
    _scroll->setObjectName(name);
}

void AdminListView::setRegisterButtonName(const QString &name)
{
    _register->setObjectName(name);
}

// Takes effect for rows built from now on; rows already on show keep their names until the next
// showRows.
void AdminListView::setRowButtonNames(const QString &edit, const QString &del, bool withRowNumber)
{
    _editName = edit;
    _deleteName = del;
    _numberButtons = withRowNumber;
}

} // namespace hv
