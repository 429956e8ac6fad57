#pragma once

#include <exception>
#include <functional>
#include <utility>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "state/async_value.h"
#include "state/provider.h"
#include "state/route_stack.h"

namespace hv {

class Navigator;

// Runs `fn` on the next turn of the event loop, and only if `widget` then still lies in an open route of
// its navigator: what a dialog does after its request ended must not reach a dialog that closed meanwhile.
void whileShown(QWidget *widget, std::function<void()> fn);

// Binds a dialog to the AsyncValue of the notifier that runs its request, from now on (changes made before
// the dialog opened do not count, so a notifier kept for the whole run may hold an old result):
// - entering loading opens the full-screen busy overlay and keeps its handle;
// - leaving loading closes exactly that overlay, wherever it lies;
// - then data runs onData with the value, and an error runs onError with the error.
// The overlay also closes when the dialog goes away. The listening keeps an auto-disposed notifier alive
// for the dialog's life. Owned by the dialog.
//
//   auto *overlay = new RequestOverlay(this);
//   overlay->bind(container, deleteLocationProvider, [this](const auto &) { close(delete_); },
//                 [this](const std::exception_ptr &error) { showError(error); });
class RequestOverlay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestOverlay)

public:
    explicit RequestOverlay(QWidget *dialog);
    ~RequestOverlay() override;

    template <class P, class OnData>
    void bind(ProviderContainer &container, const P &provider, OnData onData,
              std::function<void(const std::exception_ptr &)> onError)
    {
        using Value = typename P::Element::Value;
        _subscription = container.listen(
            provider, [this, onData = std::move(onData), onError = std::move(onError)](
                          const Value &prev, const Value &next) { apply(prev.isLoading(), next, onData, onError); });
    }

    // Whether the overlay is up.
    [[nodiscard]] bool isShowing() const { return !_overlay.isNull() && _overlay.isOpen(); }
    // Stops listening, for a dialog whose route has closed.
    void unbind() { _subscription.close(); }

private:
    template <class T, class OnData>
    void apply(bool wasLoading, const AsyncValue<T> &next, const OnData &onData,
               const std::function<void(const std::exception_ptr &)> &onError)
    {
        if (wasLoading) {
            leaveLoading();
        }
        if (next.isLoading()) {
            showOverlay();
        } else if (next.hasError()) {
            if (onError) {
                onError(next.error());
            }
        } else if (next.hasValue()) {
            onData(*next.value());
        }
    }

    void showOverlay();
    void leaveLoading();
    void closeOverlay();

    QPointer<QWidget> _dialog;
    QPointer<Navigator> _navigator;
    RouteHandle _overlay;
    ProviderSubscription _subscription;
};

} // namespace hv
