#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QWidget>

#include "state/provider.h"
#include "ui/common/kit/async_value_binding.h"

namespace hv {

class Navigator;

// Runs `fn` on the next turn of the event loop, and only if `widget` then still lies in an open route of
// its navigator: what a dialog does after its request ended must not reach a dialog that closed meanwhile.
void whileShown(QWidget *widget, std::function<void()> fn);

// Binds a dialog to the AsyncValue of the notifier that runs its request, from now on (changes made before
// the dialog opened do not count, so a notifier kept for the whole run may hold an old result): the binding's
// busy-overlay policy. Entering loading opens the full-screen busy overlay, leaving loading closes exactly that
// overlay, wherever it lies; then data runs onData with the value, and an error runs onError with its
// ApiFailure. The overlay also closes when the dialog goes away. The listening keeps an auto-disposed notifier
// alive for the dialog's life. Owned by the dialog.
//
//   auto *overlay = new RequestOverlay(this);
//   overlay->bind(container, deleteLocationProvider, [this](const auto &) { close(delete_); },
//                 [this](const ApiFailure &failure) { showError(failure); });
class RequestOverlay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestOverlay)

public:
    explicit RequestOverlay(QWidget *dialog);
    ~RequestOverlay() override;

    template <class P, class OnData>
    void bind(ProviderContainer &container, const P &provider, OnData onData, AsyncValueBinding::FailureHandler onError)
    {
        _binding->onFailure(std::move(onError));
        _binding->bind(container, provider, std::move(onData));
    }

    // Whether the overlay is up.
    [[nodiscard]] bool isShowing() const { return _binding->isBusy(); }
    // Stops listening, for a dialog whose route has closed.
    void unbind() { _binding->unbind(); }

private:
    AsyncValueBinding *_binding;
};

} // namespace hv
