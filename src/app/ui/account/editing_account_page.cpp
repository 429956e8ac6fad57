/*
 * Adapts the registration dialog to changing an existing account. The form, its checks and the
 * failure handling come from AddAccountPage; the overrides replace the ID box with plain text,
 * send an EditingAccountEntity and follow editingAccountNotifierProvider. Both success and a
 * half-done change close the dialog with modify.
 */
#include "ui/account/editing_account_page.h"

#include <QLabel>

#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/account/account_form_notifier.h"
#include "ui/account/editing_account_notifier.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr TextStyle kUserId{16, QFont::Normal};

} // namespace

EditingAccountPage::EditingAccountPage(ProviderContainer &container, std::shared_ptr<const User> user)
    : AddAccountPage(container, std::move(user), u"アカウントを編集"_s, u"変更する"_s)
{}

EditingAccountPage::~EditingAccountPage() = default;

EditingAccountPage *EditingAccountPage::create(ProviderContainer &container, std::shared_ptr<const User> user)
{
    // build calls userIdField and bindRequest, so it has to wait until the object is an
    // EditingAccountPage; in the base constructor the base versions would run.
    auto *page = new EditingAccountPage(container, std::move(user));
    page->build();
    return page;
}

QCoro::Task<std::optional<DialogActionType>>
EditingAccountPage::open(Navigator &navigator, ProviderContainer &container, std::shared_ptr<const User> user)
{
    return navigator.push<DialogActionType>(create(container, std::move(user)),
                                            RouteOptions::dialog().withDismissable(false));
}

// Requires a form with an account in editing(). The ID is only shown, never bound to the form's ID
// controller.
QWidget *EditingAccountPage::userIdField()
{
    QLabel *text = kUserId.label(form()->editing()->userId);
    text->setObjectName(u"userIdText"_s);
    text->setTextFormat(Qt::PlainText);
    return text;
}

void EditingAccountPage::tapDoneButton()
{
    std::optional<EditingAccountEntity> entity = form()->editingAccountEntity();
    if (!entity) {
        return;
    }
    // The previous role goes along because the request must also handle the link of a role that
    // the user is leaving.
    detach(container()
               .notifier(editingAccountNotifierProvider)
               .editAccount(std::move(*entity), form()->accountAttributeId(), form()->previousRole()));
}

void EditingAccountPage::bindRequest()
{
    // With mayExist false, a refusal for an existing user ID gets the general error dialog, since
    // there is no ID input to correct here.
    overlay()->bind(
        container(), editingAccountNotifierProvider, [this](const auto &) { closeWith(DialogActionType::modify); },
        [this](const ApiFailure &failure) { onRequestFailed(failure, DialogActionType::modify, false); });
}

} // namespace hv
