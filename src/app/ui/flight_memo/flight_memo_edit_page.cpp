#include "ui/flight_memo/flight_memo_edit_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/util/date_formatter.h"
#include "state/connectivity_state.h"
#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/destination_item.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/flight_memo/flight_memo_parts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using namespace flight_memo_parts;

constexpr int kColumnWidth = 396;
constexpr int kBaseNameWidth = 180;
constexpr int kRemarkLines = 3;
constexpr QSize kHeaderButton(100, 56);

std::shared_ptr<Location> baseOf(ProviderContainer &container)
{
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    return user ? user->location() : nullptr;
}

bool canEdit(ProviderContainer &container)
{
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    return user && user->authority() == UserRole::cs && container.read(onlineStateProvider);
}

const ButtonStyle &headerButtonStyle()
{
    static const ButtonStyle style{AppStyle::kWhite, AppStyle::kWhite, QColor(0, 0, 0, 0), 16, kHeaderButton};
    return style;
}

} // namespace

FlightMemoEditHeader::FlightMemoEditHeader(ProviderContainer &container, std::function<void()> beforeAction,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FlightMemoEditHeader"_s);
    const std::shared_ptr<Location> base = baseOf(container);
    const bool editing = container.read(flightMemoEditingStateProvider);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    auto *texts = new QVBoxLayout;
    texts->addWidget(AppStyle::kMapPanelTitle.label(
        DateFormatter::dateStringForViewFromDateTime(container.clock().now().toLocalTime())));
    auto *place = new QHBoxLayout;
    place->addWidget(AppStyle::kMapPanelLabel.label(u"拠点名："_s));
    QPushButton *name = linkButton(base ? base->locationName : QString(), kBaseNameWidth);
    name->setObjectName(u"locationName"_s);
    if (base && base->latitude && base->longitude) {
        connect(name, &QPushButton::clicked, this, [&container, lat = *base->latitude, lon = *base->longitude] {
            FlightMemoPanelNotifier(container).showOnMap(lat, lon);
        });
    }
    place->addWidget(name);
    place->addStretch();
    texts->addLayout(place);
    row->addLayout(texts, 1);
    const bool allowed = canEdit(container);
    const bool cs = [&container] {
        const std::shared_ptr<User> user = container.read(loginUserProvider);
        return user && user->authority() == UserRole::cs;
    }();
    if (editing) {
        QPushButton *cancel = textButton(u"キャンセル"_s, AppStyle::kWhite);
        cancel->setObjectName(u"cancelEditing"_s);
        connect(cancel, &QPushButton::clicked, this, [&container, beforeAction] {
            beforeAction();
            FlightMemoPanelNotifier(container).cancelEditing();
        });
        row->addWidget(cancel);
        if (allowed) {
            auto *save = new GradientButton(u"保存"_s, kHeaderButton.width());
            save->setObjectName(u"saveFlightMemo"_s);
            connect(save, &QAbstractButton::clicked, this, [&container, beforeAction] {
                beforeAction();
                FlightMemoPanelNotifier(container).save();
            });
            row->addWidget(save);
        }
    } else if (allowed && cs) {
        auto *edit = new OutlinedButton(u"編集"_s, headerButtonStyle(), AppStyle::kButtonLabel);
        edit->setObjectName(u"startEditing"_s);
        connect(edit, &QAbstractButton::clicked, this, [&container, beforeAction] {
            beforeAction();
            FlightMemoPanelNotifier(container).startEditing();
        });
        row->addWidget(edit);
    }
}

FlightMemoEditHeader::~FlightMemoEditHeader() = default;

FlightMemoEditPage::FlightMemoEditPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _column(new QVBoxLayout(this))
{
    setObjectName(u"FlightMemoEditPage"_s);
    setFixedWidth(kColumnWidth);
    _column->setContentsMargins(0, 0, 0, 0);
    const auto changed = [this](const auto &, const auto &) { refresh(); };
    _listening.push_back(_container.listen(currentFlightMemoNotifierProvider, changed,
                                           [this](const std::exception_ptr &) { refresh(); }));
    _listening.push_back(_container.listen(flightMemoEditingStateProvider, changed));
    _listening.push_back(_container.listen(editingDestinationIndexProvider, changed));
    _listening.push_back(_container.listen(onlineStateProvider, changed));
    _listening.push_back(_container.listen(loginUserProvider, changed));
    refresh();
}

FlightMemoEditPage::~FlightMemoEditPage() = default;

void FlightMemoEditPage::writeRemark()
{
    if (_remark) {
        FlightMemoPanelNotifier(_container).updateRemark(_remark->toPlainText());
    }
}

bool FlightMemoEditPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _remark && event->type() == QEvent::FocusOut) {
        writeRemark();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Puts `next` in the place of the holder's widget; the old one goes after this turn, as a tap inside it may
// have led here.
void replaceIn(QVBoxLayout *holder, QWidget *next)
{
    while (QLayoutItem *item = holder->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    holder->addWidget(next);
}

QVBoxLayout *holderIn(QVBoxLayout *column)
{
    auto *holder = new QVBoxLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(holder);
    return holder;
}

} // namespace

void FlightMemoEditPage::buildContent()
{
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _header = holderIn(column);
    auto *pinned = new QVBoxLayout;
    pinned->setContentsMargins(16, 0, 16, 0);
    pinned->addWidget(AppStyle::kMapPanelLabel.label(u"備考"_s));
    _remark = new QPlainTextEdit;
    _remark->setObjectName(u"RemarkTextField"_s);
    _remark->installEventFilter(this);
    _remark->setFixedHeight(_remark->fontMetrics().lineSpacing() * kRemarkLines + 12);
    pinned->addWidget(_remark);
    column->addLayout(pinned);
    _baseRow = holderIn(column);
    _scroll = scrollArea(u"DestinationList"_s);
    column->addWidget(_scroll, 1);
    _column->addWidget(_content);
}

void FlightMemoEditPage::refresh()
{
    std::optional<ApiFlightMemo> memo;
    try {
        memo = _container.read(currentFlightMemoNotifierProvider);
    } catch (...) {
        // No memo today (no base, or a base without speed or position): the page shows nothing.
    }
    const std::shared_ptr<Location> base = baseOf(_container);
    if (!memo || !base) {
        if (_content) {
            _content->hide();
        }
        return;
    }
    if (!_content) {
        buildContent();
    }
    _content->show();
    const bool editing = _container.read(flightMemoEditingStateProvider);
    const std::optional<qsizetype> editingIndex = _container.read(editingDestinationIndexProvider);

    replaceIn(_header, new FlightMemoEditHeader(_container, [this] { writeRemark(); }));
    _remark->setEnabled(editing);
    // The text being typed is not the memo's yet.
    if (!_remark->hasFocus() && _remark->toPlainText() != memo->remarks) {
        _remark->setPlainText(memo->remarks);
    }

    const Destination departure = memo->destinations.isEmpty() ? baseEntry(*base) : memo->destinations.at(0);
    auto *baseRow = new QWidget;
    auto *row = new QHBoxLayout(baseRow);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(AppStyle::kMapPanelLabel.label(u"基地："_s));
    QPushButton *departureName = linkButton(departure.rendezvousPointName, kBaseNameWidth);
    departureName->setObjectName(u"departureName"_s);
    connect(departureName, &QPushButton::clicked, this, [this, departure] {
        FlightMemoPanelNotifier(_container).showOnMap(departure.latitude, departure.longitude);
    });
    row->addWidget(departureName);
    row->addStretch();
    if (editing) {
        QPushButton *edit = textButton(u"編集"_s);
        edit->setObjectName(u"editDeparture"_s);
        connect(edit, &QPushButton::clicked, this, [this] {
            writeRemark();
            FlightMemoPanelNotifier(_container).editDeparture();
        });
        QPushButton *restore = textButton(u"戻す"_s);
        restore->setObjectName(u"restoreDeparture"_s);
        restore->setEnabled(departureDiffersFromBase(*memo, *base));
        connect(restore, &QPushButton::clicked, this, [this] {
            writeRemark();
            FlightMemoPanelNotifier(_container).restoreDeparture();
        });
        row->addWidget(edit);
        row->addWidget(restore);
    }
    replaceIn(_baseRow, baseRow);

    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(16, 0, 16, 16);
    items->setSpacing(0);
    const qsizetype length = memo->destinations.size();
    for (qsizetype i = 1; i < length; ++i) {
        items->addWidget(new DestinationItem(_container, i, memo->destinations.at(i), memo->destinations.at(i - 1),
                                             base->flightSpeed,
                                             {.editing = editing, .picking = editingIndex == i, .lastOfList = false}));
    }
    items->addWidget(new EmptyDestinationItem(_container, std::max<qsizetype>(length, 1), editing, editingIndex,
                                              baseIsAddable(*base)));
    items->addStretch();
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(list);
}

} // namespace hv
