#pragma once

// moc of Qt 6.4 cannot parse <concepts>.
#ifndef Q_MOC_RUN
#include <concepts>
#endif
#include <utility>

#include <QObject>

namespace hv {

namespace detail {

template <class N>
class NotifierElement;

// Pointer inequality for std::shared_ptr states, != for every other comparable state.
template <class S>
bool defaultUpdateShouldNotify(const S &prev, const S &next)
{
    if constexpr (std::equality_comparable<S>) {
        return prev != next;
    } else {
        return true;
    }
}

template <class S>
class NotifierSink
{
public:
    virtual void notifierStateChanged(const S &prev, const S &next) = 0;

protected:
    ~NotifierSink() = default;
};

} // namespace detail

class NotifierBase : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotifierBase)

public:
    ~NotifierBase() override;

protected:
    NotifierBase();
};

// A notifier owns its state and is its only writer. Subclasses keep the Ref they are built with when they
// need other providers.
template <class S>
class Notifier : public NotifierBase
{
public:
    using State = S;

    const S &state() const { return _state; }

protected:
    explicit Notifier(S initial) : _state(std::move(initial)) {}

    // Replaces the state; listeners and watchers hear of it when updateShouldNotify(prev, next) holds.
    void setState(S next)
    {
        S prev = std::exchange(_state, std::move(next));
        if (_sink != nullptr && updateShouldNotify(prev, _state)) {
            _sink->notifierStateChanged(prev, _state);
        }
    }

    virtual bool updateShouldNotify(const S &prev, const S &next) const
    {
        return detail::defaultUpdateShouldNotify(prev, next);
    }

private:
    template <class N>
    friend class detail::NotifierElement;

    S _state;
    detail::NotifierSink<S> *_sink = nullptr;
};

} // namespace hv
