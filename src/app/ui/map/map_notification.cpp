/*
 * Keeps one notice host per window and shows its queued notices one after the other. The static
 * calls find the host through any widget of the window, or create it as the window's child on
 * first use. A new notice is shown at once if none is up; otherwise it waits until the timer of
 * the current one calls showNext. An event filter on the window keeps the notice in place and on
 * top while one is shown.
 */
#include "ui/map/map_notification.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kHorizontalPadding = 32;
constexpr int kVerticalPadding = 16;
constexpr int kMapNotificationRadius = 20;
constexpr TextStyle kText{17, QFont::Normal, AppStyle::kNotificationText, 0.18};

} // namespace

MapNotification::MapNotification(QWidget *window) : QWidget(window), _label(new QLabel(this))
{
    // The name is also the key by which `of` finds the host among the window's children.
    setObjectName(u"mapNotification"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    // A notice never takes a click from what lies below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _label->setObjectName(u"mapNotificationText"_s);
    _label->setTextFormat(Qt::PlainText);
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    // 272 - 2 * 32 leaves 208 pixels for the text, and longer lines wrap.
    _label->setFixedWidth(kWidth - 2 * kHorizontalPadding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    layout->addWidget(_label);
    window->installEventFilter(this);
    hide();
}

MapNotification::~MapNotification() = default;

MapNotification *MapNotification::of(const QWidget *context)
{
    const QWidget *window = context ? context->window() : nullptr;
    // Direct children only, so the search does not walk through all the widgets of the pages.
    return window ? window->findChild<MapNotification *>(u"mapNotification"_s, Qt::FindDirectChildrenOnly) : nullptr;
}

MapNotification *MapNotification::hostOf(QWidget *context)
{
    if (MapNotification *host = of(context)) {
        return host;
    }
    // The window is the parent and deletes the host, so callers must not keep the pointer longer
    // than the window lives.
    return context ? new MapNotification(context->window()) : nullptr;
}

void MapNotification::install(QWidget *context, Clock &clock)
{
    if (MapNotification *host = hostOf(context)) {
        host->_clock = &clock;
    }
}

void MapNotification::showNotification(QWidget *context, const QString &text, bool isError)
{
    if (MapNotification *host = hostOf(context)) {
        host->enqueue({text, isError});
    }
}

QString MapNotification::currentText() const
{
    return _current ? _current->text : QString();
}

void MapNotification::enqueue(Notice notice)
{
    _queue.append(std::move(notice));
    if (!_current) {
        showNext();
    }
}

void MapNotification::showNext()
{
    _timer.reset();
    // A shot of the static QTimer call cannot be taken back. It carries the number of its notice
    // instead: if it was started as 3 and the count is 4 by now, it does nothing.
    ++_timerGeneration;
    if (_queue.isEmpty()) {
        // Emptying _current is what lets the next enqueue show its notice directly.
        _current.reset();
        hide();
        return;
    }
    _current = _queue.takeFirst();
    TextStyle style = kText;
    style.colour = _current->isError ? AppStyle::kNotificationErrorText : AppStyle::kNotificationText;
    style.apply(_label);
    _label->setText(_current->text);
    // After the text and style are set, since the height depends on how the text wraps.
    place();
    show();
    raise();
    if (_clock) {
        _timer = _clock->singleShot(kDisplayTime, [this] { showNext(); });
    } else {
        const int generation = _timerGeneration;
        QTimer::singleShot(kDisplayTime, this, [this, generation] {
            if (generation == _timerGeneration) {
                showNext();
            }
        });
    }
}

void MapNotification::place()
{
    const QWidget *window = parentWidget();
    const int height = layout()->heightForWidth(kWidth);
    const int h = height > 0 ? height : sizeHint().height();
    // Centred and measured up from the bottom edge: in a window of 1000 by 700 a notice 60 high
    // lies at x = 364, y = 630.
    setGeometry((window->width() - kWidth) / 2, window->height() - kBottomMargin - h, kWidth, h);
}

void MapNotification::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kNotificationBackground);
    painter.drawRoundedRect(rect(), kMapNotificationRadius, kMapNotificationRadius);
}

bool MapNotification::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && _current) {
        place();
    }
    // The raise is queued because ChildAdded arrives while the child is still being added; it runs
    // once control is back in the event loop.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && _current) {
        // A route or page added later still lies below the notice.
        QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hv
