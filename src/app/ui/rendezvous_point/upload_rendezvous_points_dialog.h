#pragma once

#include <functional>
#include <vector>

#include "common/constant/dialog_action_type.h"
#include "state/provider.h"
#include "ui/common/kit/alert_dialog.h"

class QHBoxLayout;

namespace hv {

enum class UploadState;

// "一括登録": one body per step of the registration from a zip. It closes with complete after a registration
// and with cancel otherwise; "キャンセル" closes it at once, also while a request runs, whose answer is then
// dropped.
class UploadRendezvousPointsDialog final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadRendezvousPointsDialog)

public:
    explicit UploadRendezvousPointsDialog(ProviderContainer &container, QWidget *parent = nullptr);
    ~UploadRendezvousPointsDialog() override;

private:
    void showState(UploadState state);
    QWidget *initialBody();
    QWidget *verifyingBody();
    QWidget *uploadedBody();
    QWidget *invalidBody();
    QWidget *successedBody();
    // A primary button in row that runs action.
    void addActionButton(QHBoxLayout *row, const QString &key, const QString &label,
                         const std::function<void()> &action);
    // An outlined button in row that closes the dialog with action.
    void addCloseButton(QHBoxLayout *row, const QString &key, const QString &label, DialogActionType action);

    ProviderContainer &_container;
    std::vector<ProviderSubscription> _subscriptions;
    QWidget *_body = nullptr;
};

} // namespace hv
