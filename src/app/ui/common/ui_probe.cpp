/*
 * Answers questions about the shown widgets over a local socket and counts the input the windows
 * have received. Control starts in startIfAsked, which creates the probe and makes it listen; each
 * connection then goes to serve, which cuts the stream into lines and writes back what answer
 * returns for each. The event filter raises the same counter that every answer reports, so a
 * client can send input and ask again until the number has gone up. The helpers above the class
 * walk the widget tree anew for each request, so no widget pointer is kept between two requests.
 */
#include "ui/common/ui_probe.h"

#include <optional>
#include <utility>

#include <QAbstractAnimation>
#include <QApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <QWidget>

#include "ui/common/named_parts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr char kSwitch[] = "HV_UI_PROBE";
// A request is a name path, never long; a longer line is not one of ours.
constexpr qsizetype kLongestRequest = 4096;

QList<QWidget *> shownTopLevels()
{
    QList<QWidget *> shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) {
            shown.append(top);
        }
    }
    return shown;
}

// The shown widgets named `name` in and below `roots`, each once.
QList<QWidget *> shownNamed(const QList<QWidget *> &roots, const QString &name)
{
    QList<QWidget *> found;
    const auto keep = [&found](QWidget *widget) {
        // Roots can lie inside one another, and then findChildren reaches the same widget from
        // both; without this check it would count twice and a unique widget would look ambiguous.
        if (widget->isVisible() && !found.contains(widget)) {
            found.append(widget);
        }
    };
    for (QWidget *root : roots) {
        if (root->objectName() == name) {
            keep(root);
        }
        for (QWidget *child : root->findChildren<QWidget *>(name)) {
            keep(child);
        }
    }
    return found;
}

// The painted parts named `name` of the shown widgets in and below `roots` (a list's row buttons).
QList<QRect> shownParts(const QList<QWidget *> &roots, const QString &name)
{
    QList<QRect> found;
    QList<const QWidget *> asked;
    const auto ask = [&](const QWidget *widget) {
        // The cast goes from a widget to an interface it may inherit beside QWidget, so it yields
        // null for widgets that paint no named parts.
        const auto *parts = dynamic_cast<const NamedParts *>(widget);
        if (!parts || !widget->isVisible() || asked.contains(widget)) {
            return;
        }
        asked.append(widget);
        if (const std::optional<QRect> part = parts->namedPartOnScreen(name)) {
            found.append(*part);
        }
    };
    for (const QWidget *root : roots) {
        ask(root);
        for (const QWidget *child : root->findChildren<QWidget *>()) {
            ask(child);
        }
    }
    return found;
}

// The part of the widget that its ancestors do not cut off, in screen coordinates.
QRect onScreen(const QWidget *widget)
{
    // Starts from the full rectangle and intersects it with each ancestor's. A child 100 wide at x
    // 50 in a parent 120 wide keeps a width of 70; one scrolled fully out of view ends up empty.
    QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        area &= QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    }
    return area;
}

// An animation owned by a hidden widget does not count, since it changes nothing on the screen.
// One whose parent is not a widget, such as a member of an animation group, counts whenever it
// runs.
bool anyAnimationRuns(const QList<QWidget *> &windows)
{
    for (const QWidget *window : windows) {
        for (const QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>()) {
            const auto *owner = qobject_cast<const QWidget *>(animation->parent());
            if (animation->state() == QAbstractAnimation::Running && (!owner || owner->isVisible())) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

UiProbe::UiProbe(QObject *parent) : QObject(parent)
{
    // On the application object the filter sees the events of all windows, including those opened
    // later.
    qApp->installEventFilter(this);
}

UiProbe::~UiProbe() = default;

void UiProbe::startIfAsked()
{
    // An unset variable reads as an empty string, so unset and empty both leave the probe off.
    const QString name = qEnvironmentVariable(kSwitch);
    if (name.isEmpty()) {
        return;
    }
    // The application owns the probe, which therefore lives until exit; only a failed listen
    // deletes it earlier, and that also removes its event filter.
    auto *probe = new UiProbe(qApp);
    if (!probe->listen(name)) {
        qWarning().noquote() << u"the UI probe cannot listen on"_s << name;
        delete probe;
    }
}

bool UiProbe::listen(const QString &name)
{
    _server = new QLocalServer(this);
    // Only this user may ask. A file already at that place stays: the tests give a fresh name.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket *socket = _server->nextPendingConnection()) {
            serve(socket);
        }
    });
    return _server->listen(name);
}

void UiProbe::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        // One readyRead can bring several requests or only part of one. Each complete line is
        // answered in order, and an unfinished one stays buffered until its end arrives.
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine(kLongestRequest).trimmed();
            socket->write(answer(line) + '\n');
        }
        // What is left here has no line end yet, so this bounds how much a client can make the
        // program buffer.
        if (socket->bytesAvailable() > kLongestRequest) {
            socket->abort();
        }
    });
}

QByteArray UiProbe::answer(const QByteArray &request) const
{
    QJsonObject reply{{u"inputs"_s, _inputs}};
    const qsizetype space = request.indexOf(' ');
    const QByteArray verb = request.left(space < 0 ? request.size() : space);
    // A locate without a space after it has no path and falls through to the unknown request
    // error.
    if (verb == "locate" && space > 0) {
        QList<QWidget *> matches = shownTopLevels();
        const QStringList names = QString::fromUtf8(request.mid(space + 1)).split(u'/');
        QList<QRect> parts;
        // Each name narrows the search to the widgets found for the one before: for a/b, first the
        // widgets named a, then those named b in and below them. A name without a match leaves the
        // list empty, and so do all names after it.
        for (qsizetype i = 0; i < names.size(); ++i) {
            QList<QWidget *> named = shownNamed(matches, names.at(i));
            // A list paints its row buttons: the last name may be such a part.
            if (named.isEmpty() && i == names.size() - 1) {
                // Must run before matches is replaced below, because the parts belong to widgets
                // found for the previous name.
                parts = shownParts(matches, names.at(i));
            }
            matches = std::move(named);
        }
        // Parts are looked up only when no widget matched, so at most one of the two sizes is
        // above zero.
        reply.insert(u"matches"_s, matches.size() + parts.size());
        if (matches.isEmpty() && parts.size() == 1) {
            const QRect &area = parts.first();
            reply.insert(u"x"_s, area.x());
            reply.insert(u"y"_s, area.y());
            reply.insert(u"width"_s, area.width());
            reply.insert(u"height"_s, area.height());
            // A part supplies only a rectangle, so there is no enabled state to read from it.
            reply.insert(u"enabled"_s, true);
        } else if (matches.size() == 1) {
            const QRect area = onScreen(matches.first());
            reply.insert(u"x"_s, area.x());
            reply.insert(u"y"_s, area.y());
            reply.insert(u"width"_s, area.width());
            reply.insert(u"height"_s, area.height());
            reply.insert(u"enabled"_s, matches.first()->isEnabled());
        }
    } else if (verb == "settle") {
        const QList<QWidget *> windows = shownTopLevels();
        const bool settled = !anyAnimationRuns(windows);
        if (settled) {
            for (QWidget *window : windows) {
                // Unlike update, repaint paints before it returns, so the painting is done when
                // the reply is written.
                window->repaint();
            }
        }
        reply.insert(u"settled"_s, settled);
    } else if (verb != "inputs") {
        reply.insert(u"error"_s, u"unknown request"_s);
    }
    // Compact JSON contains no line breaks, so the line end added by serve marks the end of the
    // answer.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

bool UiProbe::eventFilter(QObject *watched, QEvent *event)
{
    // Counted once, at the window, before any widget sees it: an answer given after the count went up comes
    // after the widget's handling.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) &&
        watched->isWindowType()) {
        ++_inputs;
    }
    // Hands on the base result, which is false, so the event still reaches its receiver and
    // counting changes nothing.
    return QObject::eventFilter(watched, event);
}

} // namespace hv
