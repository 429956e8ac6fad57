#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "common/constant/error_dialog_type.h"
#include "model/api/api_failure.h"
#include "state/async_value.h"
#include "state/provider.h"
#include "state/route_stack.h"

class QWidget;

namespace hv {

class Navigator;

// How a failure is told in a dialog: an ErrorDialog of a kind, or a ListErrorPage with its message and texts.
struct ErrorPresentation {
    struct List {
        QString message;
        QStringList texts;
    };

    ErrorDialogType dialog = ErrorDialogType::errorWithRetry;
    std::optional<List> list;

    static ErrorPresentation dialogOf(ErrorDialogType type) { return {type, std::nullopt}; }
    static ErrorPresentation listOf(QString message, QStringList texts)
    {
        return {ErrorDialogType::error, List{std::move(message), std::move(texts)}};
    }
};

// What shows while a value loads.
enum class OnLoading {
    keepContent, // the spinner for the first value; a reload that has a previous value keeps the content
    spinner,     // the spinner on every load
    busyOverlay, // the content stays, under the full-screen busy overlay that nobody can dismiss
};

// What tells the user of a failure.
enum class OnFailure {
    retryDialog, // the failure page, and one dialog per failure; "読み込む" in it loads again
    inlineText,  // the failure page, whose text the owner shows (failureText())
    logOnly,     // the failure page, and a line in the log; nobody is told
    handOver,    // the owner's failure handler decides (a request that failed: a refusal or the generic dialog)
};

// Where following starts.
enum class FollowFrom {
    current,    // the provider's value now counts
    nextChange, // only changes after binding count (a request notifier kept for a whole run holds old results)
};

// Binds one widget to a provider whose value is an AsyncValue<T>, under named policies, and tells the widget
// which of its pages to show (loading, failure, content). A retry dialog opens only while the widget is shown in
// an open route of its navigator (a failure before that waits for it), never two at once, and closes when a
// value arrives or the widget goes. Once the widget's route is removed, the binding stops following.
//
//   auto *binding = new AsyncValueBinding(this, {OnLoading::spinner, OnFailure::retryDialog});
//   binding->onShown([this](AsyncValueBinding::Shown shown) { _pages->setCurrentIndex(static_cast<int>(shown)); });
//   binding->bind(container, locationNotifierProvider, [this](const QList<...> &all) { fill(all); });
class AsyncValueBinding final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AsyncValueBinding)

public:
    enum class Shown { loading, failure, content };

    struct Policy {
        OnLoading loading = OnLoading::keepContent;
        OnFailure failure = OnFailure::retryDialog;
        FollowFrom from = FollowFrom::current;
        // Whether the retry dialog may be dismissed.
        bool dismissable = true;
    };

    using Presentation = std::function<ErrorPresentation(const ApiFailure &failure)>;
    using FailureHandler = std::function<void(const ApiFailure &failure)>;

    static constexpr QStringView kDefaultFailureText = u"データの取得に失敗しました。";

    // Owned by `owner`.
    AsyncValueBinding(QWidget *owner, Policy policy);
    ~AsyncValueBinding() override;

    // Called with each page to show.
    void onShown(std::function<void(Shown)> fn) { _onShown = std::move(fn); }
    // Called with each failure, whatever the policy.
    void onFailure(FailureHandler fn) { _onFailure = std::move(fn); }
    // The dialog of a failure (retryDialog); the default asks to load again.
    void setPresentation(Presentation fn) { _presentation = std::move(fn); }
    // The text of a failure (inlineText); the default is kDefaultFailureText.
    void setFailureText(std::function<QString(const ApiFailure &)> fn) { _failureText = std::move(fn); }
    // What "読み込む" runs; the default invalidates the provider.
    void setRetry(std::function<void()> fn) { _retry = std::move(fn); }

    // Follows `provider`, calling onData(const T &) with each value before the content shows.
    template <class P, class OnData>
    void bind(ProviderContainer &container, const P &provider, OnData onData)
    {
        using Value = typename P::Element::Value;
        if (!_retry) {
            _retry = [&container, key = providerRef(provider)] { container.invalidate(unwrap(key)); };
        }
        _subscription = container.listen(
            provider, [this, onData](const Value &, const Value &next) mutable { apply(next, onData); });
        const Value now = container.read(provider);
        if (_policy.from == FollowFrom::current) {
            apply(now, onData);
        } else {
            _loading = now.isLoading();
        }
    }

    // Stops following (the owner's route has closed).
    void unbind();

    [[nodiscard]] Shown shown() const { return _shown; }
    [[nodiscard]] const QString &failureText() const { return _text; }
    // Whether the busy overlay is up.
    [[nodiscard]] bool isBusy() const { return !_overlay.isNull() && _overlay.isOpen(); }
    // How many failure dialogs this binding has opened.
    [[nodiscard]] int dialogsOpened() const { return _dialogs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <class T, class OnData>
    void apply(const AsyncValue<T> &value, OnData &onData)
    {
        if (value.isLoading()) {
            // A reload after a failure has nothing current to keep.
            enterLoading(value.hasValue() && !value.hasError());
        } else {
            leaveLoading();
            if (value.hasError()) {
                fail(failureOf(value));
            } else if (value.hasValue()) {
                onData(*value.value());
                showContent();
            }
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

    void enterLoading(bool hasPrevious);
    void leaveLoading();
    void showContent();
    void fail(const ApiFailure &failure);
    void setShown(Shown shown);
    bool inOpenRoute() const;
    void reportPending();
    QCoro::Task<> report(ErrorPresentation presentation);
    void closeDialog();
    void closeOverlay();

    QPointer<QWidget> _owner;
    Policy _policy;
    Shown _shown = Shown::loading;
    bool _loading = true;
    std::function<void(Shown)> _onShown;
    FailureHandler _onFailure;
    Presentation _presentation;
    std::function<QString(const ApiFailure &)> _failureText;
    std::function<void()> _retry;
    ProviderSubscription _subscription;
    QString _text;
    // The failure waiting for the owner to be shown in an open route.
    std::optional<ApiFailure> _pending;
    int _dialogs = 0;
    bool _watchingRoute = false;
    QPointer<Navigator> _navigator;
    RouteHandle _dialog;
    RouteHandle _overlay;
};

} // namespace hv
