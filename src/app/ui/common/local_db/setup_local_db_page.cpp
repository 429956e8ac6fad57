#include "ui/common/local_db/setup_local_db_page.h"

#include <optional>
#include <utility>

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "ui/common/error_dialog.h"
#include "ui/common/local_db/loading_content.h"
#include "ui/common/local_db/loading_title.h"
#include "ui/common/local_db/setup_local_db_notifier.h"
#include "ui/common/navigator.h"
#include "ui/common/outlined_button.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMinimumWidth = 360;

} // namespace

SetupLocalDbPage::SetupLocalDbPage(ProviderContainer &container, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent)
{
    setObjectName(u"SetupLocalDbPage"_s);
    setMinimumWidth(kMinimumWidth);
    // A fresh notifier, and so a fresh fill, for each dialog.
    container.invalidate(setupLocalDbProvider);
    _subscription =
        container.listen(setupLocalDbProvider,
                         [this](const SetupLocalDbState &prev, const SetupLocalDbState &next) { onState(prev, next); });
    _notifier = &container.notifier(setupLocalDbProvider);
    _state = _notifier->state();

    _title = new LoadingTitle(QString());
    column()->addWidget(_title);
    _content = new LoadingContent(_state);
    column()->addWidget(_content);
    _button = new OutlinedButton(QString(), AppStyle::blackFontButton(), AppStyle::kButtonLabel);
    _button->setObjectName(u"actionButton"_s);
    connect(_button, &QAbstractButton::clicked, this, &SetupLocalDbPage::onButton);
    addButtonRow()->addWidget(_button);
    render();
}

SetupLocalDbPage::~SetupLocalDbPage()
{
    if (!_state.didSetupAllData) {
        cancelOnce();
    }
}

void SetupLocalDbPage::showEvent(QShowEvent *event)
{
    AlertDialog::showEvent(event);
    if (std::exchange(_started, true)) {
        return;
    }
    // After the first frame, so that the dialog is on screen before the fill's work begins.
    QTimer::singleShot(0, this, [this] {
        if (_notifier) {
            detach(_notifier->setupLocalDb());
        }
    });
}

void SetupLocalDbPage::onState(const SetupLocalDbState &prev, const SetupLocalDbState &next)
{
    _state = next;
    render();
    if (prev.hasError || !next.hasError) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (isMounted()) {
            detach(showErrorThenClose());
        }
    });
}

void SetupLocalDbPage::render()
{
    const bool done = _state.didSetupAllData;
    _title->setText(done ? u"データ読み込みが完了しました"_s : u"データを読み込んでいます"_s);
    _content->setState(_state);
    _button->setText(done ? u"閉じる"_s : u"キャンセル"_s);
}

void SetupLocalDbPage::onButton()
{
    const bool done = _state.didSetupAllData;
    if (!done) {
        cancelOnce();
    }
    closeWith(done);
}

QCoro::Task<> SetupLocalDbPage::showErrorThenClose()
{
    const QPointer<SetupLocalDbPage> self(this);
    QCoro::Task<std::optional<ErrorDialogActionType>> shown =
        ErrorDialog::show(*Navigator::of(this), ErrorDialogType::error, false);
    const std::optional<ErrorDialogActionType> answer = co_await std::move(shown);
    // Gone already: its end cancelled the fill.
    if (!self || answer != ErrorDialogActionType::close) {
        co_return;
    }
    cancelOnce();
    if (isMounted()) {
        closeWith(false);
    }
}

void SetupLocalDbPage::cancelOnce()
{
    if (std::exchange(_cancelled, true) || !_notifier) {
        return;
    }
    _notifier->cancel();
}

void SetupLocalDbPage::closeWith(bool complete)
{
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, complete ? DialogActionType::complete : DialogActionType::cancel);
    }
}

bool SetupLocalDbPage::isMounted() const
{
    const Navigator *navigator = Navigator::of(this);
    return navigator && navigator->routeOf(this).isOpen();
}

} // namespace hv
