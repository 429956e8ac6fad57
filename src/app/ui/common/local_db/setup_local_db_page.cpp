#include "ui/common/local_db/setup_local_db_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "common/constant/preference_key.h"
#include "common/util/shared_preference.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/local_read_providers.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/error_dialog.h"
#include "ui/common/navigator.h"
#include "ui/common/outlined_button.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

using namespace Qt::StringLiterals;

namespace hv {

SetupLocalDbPage::SetupLocalDbPage(ProviderContainer &container, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _container(container)
{
    setObjectName(u"SetupLocalDbPage"_s);
    addText(u"データを読み込んでいます"_s, AppStyle::kTitle);
    column()->addWidget(new CircularProgressIndicator, 0, Qt::AlignHCenter);
    auto *cancelButton = new OutlinedButton(u"キャンセル"_s, AppStyle::blackFontButton(), AppStyle::kButtonLabel);
    cancelButton->setObjectName(u"cancelButton"_s);
    connect(cancelButton, &QAbstractButton::clicked, this, [this] { detach(cancel()); });
    addButtonRow()->addWidget(cancelButton);
}

SetupLocalDbPage::~SetupLocalDbPage() = default;

void SetupLocalDbPage::showEvent(QShowEvent *event)
{
    AlertDialog::showEvent(event);
    if (!std::exchange(_started, true)) {
        detach(fill());
    }
}

QCoro::Task<> SetupLocalDbPage::fill()
{
    const QPointer<SetupLocalDbPage> self(this);
    ProviderContainer &container = _container;
    // Held here: the service is disposed with its last user.
    const std::shared_ptr<EmergencyUsersService> service = container.read(emergencyUsersServiceProvider);
    bool filled = false;
    try {
        filled = co_await service->sync();
    } catch (...) {
        filled = false;
    }
    if (!self || _ended) {
        co_return;
    }
    if (!filled) {
        if (Navigator *navigator = Navigator::of(this)) {
            co_await ErrorDialog::show(*navigator, ErrorDialogType::error, false);
        }
        if (self && !_ended) {
            co_await cancel();
        }
        co_return;
    }
    _ended = true;
    co_await SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, true);
    container.set(shouldSetupLocalDbProvider, false);
    invalidateLocalReadProviders(container);
    if (self) {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, DialogActionType::complete);
        }
    }
}

QCoro::Task<> SetupLocalDbPage::cancel()
{
    if (std::exchange(_ended, true)) {
        co_return;
    }
    ProviderContainer &container = _container;
    // The setup is asked for again before the session ends, so the home leaves the login screen beneath.
    container.set(shouldSetupLocalDbProvider, true);
    invalidateLocalReadProviders(container);
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, DialogActionType::cancel);
    }
    co_await SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, false);
    co_await container.notifier(sessionStateProvider).logout();
}

} // namespace hv
