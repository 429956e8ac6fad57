#pragma once

#include <any>
#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>

namespace hv {

// A page fills the whole window (and paints all of it); a dialog takes its own size and is placed by its
// alignment.
enum class RouteKind { page, dialog };

// What lies between a dialog and the routes below it. With none, clicks outside the dialog reach those
// routes; transparent blocks them without showing; a colour blocks and dims.
struct RouteBarrier {
    enum class Kind { none, transparent, colour };

    Kind kind = Kind::colour;
    // For Kind::colour; an invalid colour means the style's usual dialog barrier.
    QColor colour;

    static RouteBarrier none() { return {Kind::none, {}}; }
    static RouteBarrier transparent() { return {Kind::transparent, {}}; }
    static RouteBarrier dimmed(QColor colour) { return {Kind::colour, colour}; }
};

struct RouteOptions {
    RouteKind kind = RouteKind::dialog;
    RouteBarrier barrier;
    // For a dialog: Esc (with the focus in it) or a click on its barrier closes it with no value; otherwise both
    // are swallowed. A page is never dismissed, whatever this says: Esc would leave the window empty.
    bool dismissable = true;
    // (-1, -1) puts a dialog at the top left of the free space, (1, 1) at the bottom right.
    QPointF alignment;
    // How long the barrier takes to fade in.
    std::chrono::milliseconds fadeIn{0};

    // A modal route keeps input and focus from the routes below it.
    bool isModal() const { return kind == RouteKind::page || barrier.kind != RouteBarrier::Kind::none; }
    // Whether Esc or a click on the barrier closes the route.
    bool isDismissable() const { return kind == RouteKind::dialog && dismissable; }

    //   nav.open(page, RouteOptions::page());
    //   nav.push<int>(dialog, RouteOptions::dialog().withDismissable(false).withAlignment({0.93, 0}));
    static RouteOptions page() { return RouteOptions().withKind(RouteKind::page).withDismissable(false); }
    static RouteOptions dialog() { return {}; }
    RouteOptions withKind(RouteKind value) const { return with(&RouteOptions::kind, value); }
    RouteOptions withBarrier(RouteBarrier value) const { return with(&RouteOptions::barrier, value); }
    RouteOptions withDismissable(bool value) const { return with(&RouteOptions::dismissable, value); }
    RouteOptions withAlignment(QPointF value) const { return with(&RouteOptions::alignment, value); }
    RouteOptions withFadeIn(std::chrono::milliseconds value) const { return with(&RouteOptions::fadeIn, value); }

private:
    template <class M, class V>
    RouteOptions with(M RouteOptions::*member, V value) const
    {
        RouteOptions copy = *this;
        copy.*member = std::move(value);
        return copy;
    }
};

namespace detail {
struct RouteState;
} // namespace detail

// Awaits what a route closed with: the value given to its closer, or an empty any when it closed without
// one (dismissed, replaced, or its navigator went away). Awaiters resume on a later turn of the event loop,
// never inside the call that closed the route.
class RouteResult final
{
public:
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter) const;
    std::any await_resume() const;

private:
    friend class RouteHandle;
    explicit RouteResult(std::shared_ptr<detail::RouteState> state) : _state(std::move(state)) {}

    std::shared_ptr<detail::RouteState> _state;
};

// One route of a RouteStack. Copies refer to the same route; a handle outlives its route, so a caller can
// still ask whether the route is open and await its result after it has closed.
class RouteHandle final
{
public:
    RouteHandle() = default;

    bool isNull() const { return !_state; }
    // True while the route is on its stack ("still shown").
    bool isOpen() const;
    const RouteOptions &options() const;
    RouteResult result() const { return RouteResult(_state); }

    friend bool operator==(const RouteHandle &, const RouteHandle &) = default;

private:
    friend class RouteStack;
    explicit RouteHandle(std::shared_ptr<detail::RouteState> state) : _state(std::move(state)) {}

    std::shared_ptr<detail::RouteState> _state;
};

// The routes of one window, bottom first. It knows nothing of widgets: a host shows each route and asks
// the stack to close it. Closing completes the route's result before `removed` is emitted, so the host
// deletes a route's widget only after its awaiters have their value.
class RouteStack final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteStack)

public:
    explicit RouteStack(QObject *parent = nullptr);
    // Completes every route still open with no value; emits nothing.
    ~RouteStack() override;

    RouteHandle push(RouteOptions options);
    // Puts a new route on top, then closes the previous top with `value`.
    RouteHandle replace(RouteOptions options, std::any value = {});
    // Puts a new route on top, then closes every other route, top first, with no value.
    RouteHandle replaceAll(RouteOptions options);
    // Closes the route wherever it lies. False when it is not on this stack.
    bool remove(const RouteHandle &route, std::any value = {});
    // Closes the top route. False when the stack is empty.
    bool pop(std::any value = {});

    bool contains(const RouteHandle &route) const { return _routes.contains(route); }
    // The top route, or a null handle when the stack is empty.
    RouteHandle top() const;
    const QList<RouteHandle> &routes() const { return _routes; }

signals:
    void pushed(const hv::RouteHandle &route);
    void removed(const hv::RouteHandle &route);

private:
    QList<RouteHandle> _routes;
};

} // namespace hv
