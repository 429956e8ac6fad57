#include "ui/common/local_db/setup_local_db_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/error_dialog.h"
#include "ui/common/local_db/setup_local_db_notifier.h"
#include "ui/common/navigator.h"
#include "ui/common/outlined_button.h"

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
    connect(cancelButton, &QAbstractButton::clicked, this, &SetupLocalDbPage::cancel);
    addButtonRow()->addWidget(cancelButton);
}

SetupLocalDbPage::~SetupLocalDbPage() = default;

void SetupLocalDbPage::showEvent(QShowEvent *event)
{
    AlertDialog::showEvent(event);
    if (!std::exchange(_started, true)) {
        start();
    }
}

void SetupLocalDbPage::start()
{
    // A fresh notifier for each dialog.
    _container.invalidate(setupLocalDbProvider);
    _state = _container.listen(setupLocalDbProvider,
                               [this](const SetupLocalDbState &, const SetupLocalDbState &next) { onState(next); });
    detach(_container.notifier(setupLocalDbProvider).setupLocalDb());
}

void SetupLocalDbPage::onState(const SetupLocalDbState &state)
{
    if (_closing) {
        return;
    }
    if (state.didSetupAllData) {
        _closing = true;
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, DialogActionType::complete);
        }
    } else if (state.hasError) {
        detach(showErrorThenCancel());
    }
}

QCoro::Task<> SetupLocalDbPage::showErrorThenCancel()
{
    const QPointer<SetupLocalDbPage> self(this);
    if (Navigator *navigator = Navigator::of(this)) {
        co_await ErrorDialog::show(*navigator, ErrorDialogType::error, false);
    }
    if (self) {
        cancel();
    }
}

void SetupLocalDbPage::cancel()
{
    if (std::exchange(_closing, true)) {
        return;
    }
    detach(_container.notifier(setupLocalDbProvider).cancel());
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, DialogActionType::cancel);
    }
}

} // namespace hv
