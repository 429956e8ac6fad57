#pragma once

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "state/provider.h"
#include "ui/common/kit/alert_dialog.h"

namespace hv {

class LoadingContent;
class LoadingTitle;
class OutlinedButton;

// A database load shown as a dialog nobody may dismiss: the first fill and the manual update. It shows the
// states of its notifier row by row. Its one button cancels a running load ("キャンセル") or, once the load is
// done, closes ("閉じる"); the dialog closes with complete after a completed load and with cancel otherwise.
// A failure shows the error dialog once per rise of the error, whose close cancels the load and closes this
// dialog with cancel. Closed in any other way before the load is done, it cancels the load.
//
// A derived dialog follows its notifier's provider, starts and cancels the load, and may act when the
// dialog goes. Its destructor calls end(): the base destructor no longer reaches the overrides.
class LocalDbLoadingDialog : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalDbLoadingDialog)

public:
    ~LocalDbLoadingDialog() override;

protected:
    explicit LocalDbLoadingDialog(QWidget *parent = nullptr);

    // Shows the states of the notifier behind `provider`, its current one first.
    template <class P>
    void follow(ProviderContainer &container, const P &provider)
    {
        _subscription = container.listen(
            provider, [this](const SetupLocalDbState &prev, const SetupLocalDbState &next) { onState(prev, next); });
        _state = container.notifier(provider).state();
        render();
    }

    // The same over a notifier of the logic layer: subscribe(listener) listens to its states, `current` is
    // the state now.
    template <class Subscribe>
    void followWith(const Subscribe &subscribe, SetupLocalDbState current)
    {
        _subscription =
            subscribe([this](const SetupLocalDbState &prev, const SetupLocalDbState &next) { onState(prev, next); });
        _state = std::move(current);
        render();
    }

    // Starts the load: once, after the first frame, while the dialog is still open.
    virtual void startLoad() = 0;
    // Stops the load; called at most once.
    virtual void cancelLoad() = 0;
    // The dialog goes: it closes itself, or it ends. Called at most once.
    virtual void leave() {}

    // For the destructor of the derived dialog: cancels a load that has not completed, then leaves.
    void end();

    void showEvent(QShowEvent *event) override;

private:
    void start();
    void onState(const SetupLocalDbState &prev, const SetupLocalDbState &next);
    void render();
    void onButton();
    QCoro::Task<> showErrorThenClose();
    void cancelOnce();
    void leaveOnce();
    void closeWith(bool complete);
    // Still on its navigator's stack: a dialog that has closed itself shows nothing more.
    bool isMounted() const;

    ProviderSubscription _subscription;
    SetupLocalDbState _state;
    LoadingTitle *_title;
    LoadingContent *_content;
    OutlinedButton *_button;
    bool _started = false;
    bool _cancelled = false;
    bool _left = false;
};

} // namespace hv
