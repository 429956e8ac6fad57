/*
 * Shows the last search's points in a list and keeps them in step with sortedRpListProvider. Each
 * list that arrives first sets the delegate's base and then goes into the row model, whose signals
 * renew the count in the heading. A click on a row runs through tapRow and a release on the back
 * image through eventFilter; both end in the menu notifier's closeResults.
 */
#include "ui/common/menu/rp_search/rp_search_result.h"

#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/kit/record_table_model.h"
#include "ui/common/menu/rp_search/rp_result_delegate.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpSearchResultWidth = 552;
constexpr int kRpSearchResultPadding = 16;
constexpr int kBackSize = 52;
constexpr QStringView kRpSearchResultBackImage = u"asset/image/search_back_52px.png";

using RpSearchResultPointModel = RecordTableModel<std::shared_ptr<RendezvousPoint>>;

} // namespace

// The model and the delegate are children of this widget from the start. The labels and the list
// get their parent only when the layouts below take them in.
RpSearchResult::RpSearchResult(ProviderContainer &container, RendezvousPointResultTap onTapRendezvousPointResult,
                               QWidget *parent)
    : QWidget(parent), _container(container), _onTap(std::move(onTapRendezvousPointResult)),
      _model(new RpSearchResultPointModel(
          {RecordColumn<RendezvousPoint>::of(u"RP名称"_s, &RendezvousPoint::rendezvousPointName)}, this)),
      _delegate(new RpResultDelegate(this)), _heading(AppStyle::kMapPanelTitle.label(QString())),
      _back(AppStyle::imageLabel(kRpSearchResultBackImage, kBackSize)), _list(new QListView)
{
    setObjectName(u"rpSearchResult"_s);
    setFixedWidth(kRpSearchResultWidth);
    // A QWidget subclass does not paint its style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#rpSearchResult { background: rgba(27, 27, 27, 230); }"
                  u"QListView { background: transparent; border: none; }"_s);
    _heading->setObjectName(u"rpSearchResultHeading"_s);
    _back->setObjectName(u"rpSearchBack"_s);
    _back->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter watches for the mouse release.
    _back->installEventFilter(this);
    _list->setObjectName(u"rpResultList"_s);
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    // The view measures one row and uses that size for the others, so the delegate must give every
    // row the same height.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The role carries a bare address that owns nothing: it holds only while a shared_ptr keeps
    // the point alive, and a reader must cast it back to const RendezvousPoint *.
    _model->setRowRole(RpResultDelegate::kPointRole, [](const RendezvousPoint &point) {
        return QVariant::fromValue(static_cast<const void *>(&point));
    });
    // A database update reads the points again: the rows that stay keep their place.
    _model->matchRowsBy([](const RendezvousPoint &point) { return point.rendezvousPointId.value_or(0); });

    auto *header = new QHBoxLayout;
    header->addWidget(_back);
    header->addWidget(_heading, 1);
    auto *column = new QVBoxLayout(this);
    // Only the left and top are padded, so the list runs to the right and bottom edges and is 552
    // - 16 = 536 px wide.
    column->setContentsMargins(kRpSearchResultPadding, kRpSearchResultPadding, 0, 0);
    column->addLayout(header);
    column->addWidget(_list, 1);

    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) { tapRow(index.row()); });
    connect(_model, &QAbstractItemModel::modelReset, this, &RpSearchResult::showCount);
    connect(_model, &QAbstractItemModel::rowsInserted, this, &RpSearchResult::showCount);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, &RpSearchResult::showCount);

    // The user is read once per list: the figures start from the base the user has when the list arrives.
    const auto take = [this](const QList<std::shared_ptr<RendezvousPoint>> &list) {
        _delegate->setBase(figureBaseOf(_container.read(loginUserProvider).get()));
        // Another search's rows replace the last ones; a new reading of the same search keeps the rows that stay.
        const std::shared_ptr<const RpSearchQuery> query = _container.read(_rpSearchQueryProvider);
        // Queries are compared by address, not by content: a new query object counts as another
        // search even when its conditions are equal.
        if (query != _shownQuery) {
            _shownQuery = query;
            _model->replaceRecords(list);
        } else {
            _model->setRecords(list);
        }
        // Rows that stay may have been painted with the former base, so the whole viewport is
        // painted again.
        _list->viewport()->update();
    };
    // Subscribing first gives the autoDispose provider a listener before it is read; the list
    // already there is then taken by hand.
    _subscription = container.listen(sortedRpListProvider, [take](const auto &, const auto &next) { take(next); });
    take(container.read(sortedRpListProvider));
    // An empty first list may raise no model signal, and the heading was created without text.
    showCount();
}

RpSearchResult::~RpSearchResult() = default;

void RpSearchResult::tapRow(int row)
{
    // An invalid index has row -1. With three rows, only 0 to 2 pass.
    if (row < 0 || row >= _model->rowCount()) {
        return;
    }
    const std::shared_ptr<RendezvousPoint> point = _model->recordAt(row);
    // Without a full position there is nothing to hand to the callback, and the column stays open.
    if (!point->latitude || !point->longitude) {
        return;
    }
    // Calling an empty std::function would throw, so a missing callback is skipped and the column
    // still closes.
    if (_onTap) {
        _onTap(*point->latitude, *point->longitude, point->rendezvousPointId.value_or(0));
    }
    _container.notifier(menuStateProvider).closeResults();
}

bool RpSearchResult::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, which is valid only for mouse events. Returning true
    // keeps the release from the label.
    if (watched == _back && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        _container.notifier(menuStateProvider).closeResults();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RpSearchResult::showCount()
{
    _heading->setText(u"検索結果：%1件"_s.arg(_model->rowCount()));
}

// The widget is returned without a parent, so the caller must give it one or delete it.
QWidget *rpSearchResult(ProviderContainer &container, RendezvousPointResultTap onTapRendezvousPointResult)
{
    return new RpSearchResult(container, std::move(onTapRendezvousPointResult));
}

} // namespace hv
