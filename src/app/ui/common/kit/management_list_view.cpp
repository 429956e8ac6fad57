/*
 * Assembles a list page: a title row with a register button, then a white panel holding the column
 * header above an area that switches between state pages and the list view. The header and the
 * queries for texts and rectangles use the row delegate's layout, so they agree on where a cell
 * is. setModel supplies rows and titles, while the binding decides which page of the area shows.
 * Clicks in the rows leave as signals carrying the row number.
 */
#include "ui/common/kit/management_list_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/error_dialog_type.h"
#include "common/constant/hovanta_icons.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_header.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/kit/state_pages.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QMargins kPageMargins{32, 24, 32, 24};
constexpr int kManagementListViewTitleGap = 16;
constexpr int kManagementListViewRegisterWidth = 120;
constexpr int kPanelRadius = 12;
constexpr int kManagementListViewHeaderHeight = ManagementListHeader::kHeight;
constexpr int kManagementListViewIconSize = RecordListLayout::kIconSize;
constexpr TextStyle kPageTitle{24, QFont::Bold};
constexpr TextStyle kRowButtonLabel{14, QFont::Bold};
constexpr TextStyle kDeleteButtonLabel{14, QFont::Bold, AppStyle::kDanger};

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

// The order matters: the delegate reports a click by the button's index in this list, and the
// constructor takes 0 as edit and the rest as delete. namedPartOnScreen looks the buttons up by
// these same labels, so a label has to change in both places.
QList<RowButton> rowButtons()
{
    return {RowButton{u"編集"_s, HovantaIcons::icon(HovantaIcons::edit, kManagementListViewIconSize, AppStyle::kBlack),
                      editButtonStyle(), kRowButtonLabel},
            RowButton{u"削除"_s,
                      HovantaIcons::icon(HovantaIcons::delete_, kManagementListViewIconSize, AppStyle::kDanger),
                      deleteButtonStyle(), kDeleteButtonLabel, ManagementListView::kDeletableRole}};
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
        // The half-pixel inset puts the middle of the one-pixel outline on pixel centres, which
        // keeps the line sharp and inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
        painter.fillPath(shape, AppStyle::kWhite);
        painter.setPen(AppStyle::kDivider);
        painter.drawPath(shape);
        // The header's dark band, rounded with the card at the top.
        painter.setClipPath(shape);
        painter.fillRect(QRect(0, 0, width(), kManagementListViewHeaderHeight), AppStyle::kMenuBackground);
    }
};

} // namespace

// The delegate and the area are built from _view, and members are initialised in the order the
// class declares them, so _view has to be declared before both.
ManagementListView::ManagementListView(const QString &title, QList<ListColumn> columns, QWidget *parent)
    : QWidget(parent), _register(new GradientButton(u"登録"_s, kManagementListViewRegisterWidth)), _view(new QListView),
      _delegate(new RecordListDelegate(std::move(columns), rowButtons(), _view)), _area(new StatePages(_view)),
      _binding(new AsyncValueBinding(this, {OnLoading::spinner, OnFailure::retryDialog, FollowFrom::current, false}))
{
    auto *page = new QVBoxLayout(this);
    _page = page;
    page->setContentsMargins(kPageMargins);
    page->setSpacing(kManagementListViewTitleGap);

    auto *titleRow = new QHBoxLayout;
    _titleRow = titleRow;
    QLabel *titleLabel = kPageTitle.label(title);
    titleLabel->setObjectName(u"adminListTitle"_s);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    _register->setIcon(HovantaIcons::icon(HovantaIcons::add, kManagementListViewIconSize, AppStyle::kWhite));
    _register->setIconSize(QSize(kManagementListViewIconSize, kManagementListViewIconSize));
    connect(_register, &GradientButton::clicked, this, &ManagementListView::registerClicked);
    titleRow->addWidget(_register);
    page->addLayout(titleRow);

    auto *panel = new Panel;
    auto *panelColumn = new QVBoxLayout(panel);
    // The bottom margin, 12 / 2 = 6 pixels, holds the square area partly off the card's rounded
    // lower corners.
    panelColumn->setContentsMargins(0, 0, 0, kPanelRadius / 2);
    panelColumn->setSpacing(0);
    _header = new ManagementListHeader(_delegate->layout());
    panelColumn->addWidget(_header);

    _view->setFrameShape(QFrame::NoFrame);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows wrap their cells at the view's width: a new width lays them out again.
    _view->setResizeMode(QListView::Adjust);
    // A long list is laid out a batch at a time, so the first rows show at once.
    _view->setLayoutMode(QListView::Batched);
    // The viewport paints no background of its own, so the panel's white shows behind the rows.
    _view->viewport()->setAutoFillBackground(false);
    connect(_delegate, &RecordListDelegate::buttonClicked, this, [this](int row, int button) {
        if (button == 0) {
            emit editClicked(row);
        } else {
            emit deleteClicked(row);
        }
    });
    // The column's index is turned into its key here, so listeners do not depend on the column
    // order.
    connect(_delegate, &RecordListDelegate::cellClicked, this,
            [this](int row, int column) { emit cellClicked(row, _delegate->layout().columns().at(column).key); });
    panelColumn->addWidget(_area, 1);
    page->addWidget(panel, 1);
    // The spinner until the list is bound and tells its page.
    _area->showPage(StatePages::Page::loading);
    _area->follow(_binding);
    connect(_area, &StatePages::bindingShown, this, [this](AsyncValueBinding::Shown shown) {
        if (shown == AsyncValueBinding::Shown::content) {
            emit contentShown();
        }
    });
}

ManagementListView::~ManagementListView() = default;

// The view does not take ownership of the model. The titles are read once, so a model whose
// headers change later has to be set again for the header to follow.
void ManagementListView::setModel(RecordTableModelBase *model)
{
    _view->setModel(model);
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c) {
        titles << model->headerData(c, Qt::Horizontal).toString();
    }
    _header->setTitles(std::move(titles));
}

ManagementListView::Shown ManagementListView::shown() const
{
    switch (_binding->shown()) {
    case AsyncValueBinding::Shown::loading:
        return Shown::loading;
    case AsyncValueBinding::Shown::failure:
        // A failed load counts as empty, since there are no rows to show for it.
        return Shown::empty;
    case AsyncValueBinding::Shown::content:
        break;
    }
    return Shown::rows;
}

int ManagementListView::rowCount() const
{
    return _view->model() ? _view->model()->rowCount() : 0;
}

QAbstractItemModel *ManagementListView::model() const
{
    return _view->model();
}

// Gives an empty text when there is no model or the key names no column, which a caller cannot
// tell from an empty cell.
QString ManagementListView::cellText(int row, const QString &key) const
{
    const int column = _delegate->layout().columnOf(key);
    return model() && column >= 0 ? model()->index(row, column).data().toString() : QString();
}

// The first match from the top wins, and -1 means none. An unknown key makes each cell read as
// empty, so it gives -1 for any real text but row 0 for an empty one if the list has rows.
int ManagementListView::rowWhere(const QString &key, const QString &text) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, key) == text) {
            return row;
        }
    }
    return -1;
}

QStringList ManagementListView::visibleLines(int row, const QString &key) const
{
    const int column = _delegate->layout().columnOf(key);
    if (!model() || column < 0 || row < 0 || row >= rowCount()) {
        return {};
    }
    // The index only identifies the row, hence column 0; the wanted column goes in separately,
    // with the viewport's width because the wrapping depends on it.
    return _delegate->layout().visibleLines(model()->index(row, 0), column, _view->viewport()->width());
}

// The result is in viewport coordinates and is not clipped, so a row that is scrolled partly out
// can reach beyond the viewport. An empty rectangle means no model, no such row or no such column.
QRect ManagementListView::cellRect(int row, const QString &key) const
{
    const int column = _delegate->layout().columnOf(key);
    if (!model() || column < 0 || row < 0 || row >= rowCount()) {
        return {};
    }
    return _delegate->layout().textRect(_view->visualRect(model()->index(row, 0)), column);
}

QRect ManagementListView::buttonRect(int row, const QString &label) const
{
    if (!model() || row < 0 || row >= rowCount()) {
        return {};
    }
    const QModelIndex index = model()->index(row, 0);
    for (int b = 0; b < _delegate->layout().buttons().size(); ++b) {
        // A button that this row does not show is passed over, so asking for it gives an empty
        // rectangle, as an unknown label does.
        if (_delegate->layout().buttons().at(b).label == label && _delegate->layout().showsButton(index, b)) {
            return _delegate->layout().buttonRect(_view->visualRect(index), b);
        }
    }
    return {};
}

// Goes with the AfterDialog that took it, and its connections with it.
struct ManagementListView::AfterDialog::Watch {
    Watch() = default;
    ~Watch()
    {
        // Both connections have the list as their context and would otherwise stay until the list
        // or the stack is destroyed, one more pair for each dialog.
        QObject::disconnect(pushed);
        QObject::disconnect(removed);
    }
    Q_DISABLE_COPY_MOVE(Watch)

    RouteHandle dialog;
    // Empty until the dialog is removed; until then mayReload goes by whether the list is visible
    // at the time of the call.
    std::optional<bool> shownAtClose;
    QMetaObject::Connection pushed;
    QMetaObject::Connection removed;
};

// Has to be built before the dialog is opened, because it takes the first route pushed afterwards
// as the dialog. Without a navigator nothing is watched, and mayReload looks at the list's current
// visibility.
ManagementListView::AfterDialog::AfterDialog(const ManagementListView *list, std::shared_ptr<const Auth> session)
    : _list(list), _session(std::move(session)), _watch(std::make_shared<Watch>())
{
    const Navigator *navigator = Navigator::of(list);
    if (navigator == nullptr) {
        return;
    }
    // The dialog is the next route pushed. Whether the list shows is taken as it closes: the page may be
    // replaced on that same turn, before the page's code after the dialog runs.
    const std::weak_ptr<Watch> watch = _watch;
    // The handlers hold the watch weakly. A shared pointer in them would keep the watch alive
    // through its own connections, and its destructor, which cuts them, would not run.
    const RouteStack &stack = navigator->stack();
    _watch->pushed = connect(&stack, &RouteStack::pushed, list, [watch](const RouteHandle &route) {
        // Only the first push is taken: a second dialog opened over the first leaves the handle as
        // it is.
        if (const std::shared_ptr<Watch> held = watch.lock(); held && held->dialog.isNull()) {
            held->dialog = route;
        }
    });
    _watch->removed = connect(&stack, &RouteStack::removed, list, [watch, list](const RouteHandle &route) {
        if (const std::shared_ptr<Watch> held = watch.lock(); held && route == held->dialog && !held->shownAtClose) {
            held->shownAtClose = list->isVisible();
        }
    });
}

bool ManagementListView::AfterDialog::mayReload() const
{
    // _list has to be tested first, because value_or evaluates its argument even when shownAtClose
    // holds a value, so isVisible() is called in either case.
    if (!_list || !_watch->shownAtClose.value_or(_list->isVisible())) {
        return false;
    }
    ProviderContainer *container = _list->_container;
    if (container == nullptr) {
        // With no container there is no session to compare, so visibility alone decides.
        return true;
    }
    // The same user signed in (a renewed token replaces the state, not the user), and no logout on its way.
    const std::shared_ptr<const Auth> now = container->read(sessionStateProvider);
    // A missing session becomes nullopt, which equals only another nullopt: signed out before and
    // after counts as the same user, while signing in or out in between does not.
    const auto userOf = [](const std::shared_ptr<const Auth> &session) {
        return session ? std::optional(std::pair(session->companyId, session->userId)) : std::nullopt;
    };
    return userOf(now) == userOf(_session) && !container->notifier(sessionStateProvider).isEnding();
}

// Call it just before opening the dialog: it records the session of that moment and starts waiting
// for the next route.
ManagementListView::AfterDialog ManagementListView::afterDialog() const
{
    return {this, _container ? _container->read(sessionStateProvider) : nullptr};
}

void ManagementListView::setSearchArea(QWidget *area)
{
    // Index 0 is the title row, so the area lands between it and the panel. A second area would
    // land above the first.
    _page->insertWidget(1, area);
}

void ManagementListView::addTitleButton(QWidget *button, TitleSide side)
{
    if (side == TitleSide::afterTitle) {
        // After the title and the buttons already there.
        int at = 1;
        // The stretch is the first item without a widget and ends the walk. With only the title
        // before it, the button goes in at 1; the next one finds that button at 1 and goes in at
        // 2, so buttons stand in the order of the calls.
        while (at < _titleRow->count() && _titleRow->itemAt(at)->widget() != nullptr) {
            ++at;
        }
        _titleRow->insertWidget(at, button);
    } else {
        // Inserting at the register button's own index pushes it right, so it stays last in the
        // row.
        _titleRow->insertWidget(_titleRow->indexOf(_register), button);
    }
}

void ManagementListView::setHeaderWidget(const QString &key, QWidget *widget)
{
    // The key must name an existing column, as its index goes straight to the header.
    _header->setWidget(_delegate->layout().columnOf(key), widget);
}

void ManagementListView::setHeaderTrailing(QWidget *widget)
{
    _header->setTrailing(widget);
}

void ManagementListView::setListName(const QString &name)
{
    _view->setObjectName(name);
}

void ManagementListView::setRowsName(const QString &name)
{
    _view->viewport()->setObjectName(name);
}

void ManagementListView::setRegisterButtonName(const QString &name)
{
    _register->setObjectName(name);
}

// These are prefixes, not whole names: namedPartOnScreen expects the row number after them.
void ManagementListView::setRowButtonNames(const QString &edit, const QString &del)
{
    _editName = edit;
    _deleteName = del;
}

// Row buttons are painted by the delegate and are no widgets that could be found by name, so the
// name is taken apart instead. With the edit prefix "edit", the name "edit3" means the edit button
// of row 3. The result is in global coordinates.
std::optional<QRect> ManagementListView::namedPartOnScreen(const QString &name) const
{
    const auto rowAfter = [&name](const QString &prefix) {
        bool ok = false;
        // An empty prefix is refused because each name starts with it. A rest that is missing or
        // not a number fails in toInt and gives -1 as well.
        const int row = prefix.isEmpty() || !name.startsWith(prefix) ? -1 : name.mid(prefix.size()).toInt(&ok);
        return ok ? row : -1;
    };
    const int editRow = rowAfter(_editName);
    const int deleteRow = rowAfter(_deleteName);
    const int row = editRow >= 0 ? editRow : deleteRow;
    if (row < 0 || !_view->isVisible()) {
        return std::nullopt;
    }
    // Only the part inside the viewport counts: a button 40 high whose top is at -10 is reported
    // as 30 high from y 0, and one scrolled out completely gives nullopt. A row past the end gives
    // an empty rectangle from buttonRect and ends the same way.
    const QRect button = buttonRect(row, editRow >= 0 ? u"編集"_s : u"削除"_s) & _view->viewport()->rect();
    if (button.isEmpty()) {
        return std::nullopt;
    }
    return QRect(_view->viewport()->mapToGlobal(button.topLeft()), button.size());
}

} // namespace hv
