#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "common/constant/error_dialog_type.h"
#include "state/async_value.h"
#include "state/provider.h"
#include "state/route_stack.h"

class QStackedLayout;

namespace hv {

class Navigator;

// How a failure is told: an ErrorDialog of a kind, or a ListErrorPage with its message and texts.
struct ErrorPresentation {
    struct List {
        QString message;
        QStringList texts;
    };

    ErrorDialogType dialog = ErrorDialogType::errorWithRetry;
    std::optional<List> list;
    bool dismissable = true;

    static ErrorPresentation dialogOf(ErrorDialogType type) { return {type, std::nullopt, true}; }
    static ErrorPresentation listOf(QString message, QStringList texts)
    {
        return {ErrorDialogType::error, List{std::move(message), std::move(texts)}, true};
    }
};

// Picks the presentation of a failure. The default asks to load again (errorWithRetry); a screen whose
// failures name records passes its own, for example a ListErrorPage of
// ApiError::getErrorAdditionalInfoList(error, ApiErrorAdditionalInfoKey::userIds).
using ErrorPolicy = std::function<ErrorPresentation(const std::exception_ptr &error)>;

// Shows one of three children after an async value: a spinner while the first value loads, the content
// once there is a value, and an empty page after a failure, whose error dialog (or list box) it opens on
// its Navigator once per failure until a value arrives or the user asks to load again. "読み込む" in the
// dialog invalidates the provider. A reload that keeps the previous value keeps the content.
//
//   auto *view = new AsyncValueView(table);
//   view->bind(container, usersProvider, [model](const QList<std::shared_ptr<User>> &users) { ... });
class AsyncValueView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AsyncValueView)

public:
    enum class Shown { loading, error, content };

    // Takes ownership of `content`.
    explicit AsyncValueView(QWidget *content, QWidget *parent = nullptr);
    // Closes the error dialog this view opened, if it is still open.
    ~AsyncValueView() override;

    // Follows a provider whose value is an AsyncValue<T> (a FutureProvider, or a notifier with such a state)
    // from its current value on, calling onData(const T &) with each value before the content shows.
    template <class P, class OnData>
    void bind(ProviderContainer &container, const P &provider, OnData onData, ErrorPolicy policy = {})
    {
        using Value = typename P::Element::Value;
        _policy = std::move(policy);
        _retry = [&container, key = providerRef(provider)] { container.invalidate(unwrap(key)); };
        _subscription = container.listen(
            provider, [this, onData](const Value &, const Value &next) mutable { apply(next, onData); });
        apply(container.read(provider), onData);
    }
    // The same for content that follows the provider by itself (a RecordTableModel bound to it).
    template <class P>
    void bind(ProviderContainer &container, const P &provider)
    {
        bind(container, provider, [](const auto &) {});
    }

    Shown shown() const { return _shown; }
    QWidget *content() const { return _content; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    template <class T, class OnData>
    void apply(const AsyncValue<T> &value, OnData &onData)
    {
        if (value.hasValue() && !value.hasError()) {
            onData(*value.value());
            showContent();
        } else if (value.isLoading()) {
            showLoading();
        } else if (value.hasError()) {
            showError(value.error());
        }
    }

    // A provider definition is known by its address, a family entry by its value.
    template <class P>
    static auto providerRef(const P &provider)
    {
        if constexpr (requires { typename P::Arg; }) {
            return provider;
        } else {
            return &provider;
        }
    }
    template <class P>
    static const P &unwrap(const P *provider)
    {
        return *provider;
    }
    template <class P>
    static const P &unwrap(const P &provider)
    {
        return provider;
    }

    void showLoading();
    void showContent();
    void showError(const std::exception_ptr &error);
    void setShown(Shown shown);
    void reportPendingError();
    QCoro::Task<> report(ErrorPresentation presentation);

    QStackedLayout *_pages;
    QWidget *_loading;
    QWidget *_error;
    QWidget *_content;
    Shown _shown = Shown::loading;
    ProviderSubscription _subscription;
    std::function<void()> _retry;
    ErrorPolicy _policy;
    // The failure waiting for this view to be shown in a navigator.
    std::exception_ptr _pendingError;
    // Set once the current failure has been reported; cleared by a value or by a retry.
    bool _reported = false;
    RouteHandle _errorRoute;
    QPointer<Navigator> _navigator;
};

} // namespace hv
