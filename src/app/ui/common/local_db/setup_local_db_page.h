#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "state/provider_element.h"
#include "ui/common/alert_dialog.h"

namespace hv {

class LoadingContent;
class LoadingTitle;
class OutlinedButton;
class ProviderContainer;
class SetupLocalDbNotifier;

// The first-time fill of the local database, shown as a dialog nobody may dismiss. It runs the fill of a
// fresh SetupLocalDbNotifier and shows its progress row by row. Its one button cancels a running fill
// ("キャンセル") or, once the fill is done, closes ("閉じる"); the dialog closes with complete after a
// completed fill and with cancel otherwise. A failure shows the error dialog, whose close cancels the fill
// and closes this dialog with cancel. Closed in any other way before the fill is done, it cancels the fill.
class SetupLocalDbPage final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupLocalDbPage)

public:
    explicit SetupLocalDbPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SetupLocalDbPage() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onState(const SetupLocalDbState &prev, const SetupLocalDbState &next);
    void render();
    void onButton();
    QCoro::Task<> showErrorThenClose();
    // Cancels the fill at most once, whichever way the dialog ends.
    void cancelOnce();
    void closeWith(bool complete);
    // Still on its navigator's stack: a dialog that has closed itself shows nothing more.
    bool isMounted() const;

    QPointer<SetupLocalDbNotifier> _notifier;
    ProviderSubscription _subscription;
    SetupLocalDbState _state;
    LoadingTitle *_title;
    LoadingContent *_content;
    OutlinedButton *_button;
    bool _started = false;
    bool _cancelled = false;
};

} // namespace hv
