/*
 * Puts the login form and its links in a centred, scrollable column and steers a login from
 * request to session. A request from the form raises a busy overlay and starts postAuth(); the
 * outcome comes back through the listener on the login state, not as a return value. An accepted
 * online login may first pass a version dialog, and signIn() then starts the session. `_overlay`
 * ties these steps together: loginAction() sets it and closeOverlay() clears it.
 */
#include "ui/login/login_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "state/url_opener_provider.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/common/navigator.h"
#include "ui/login/license_page.h"
#include "ui/login/login_form.h"
#include "ui/login/login_notifier.h"
#include "ui/login/version_up_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kLoginColumnWidth = 483;
constexpr int kLoginLogoHeight = 80;
constexpr int kLogoVersionGap = 8;
constexpr int kSectionGap = 40;
constexpr int kLoginLinkGap = 4;

QLabel *logo()
{
    QLabel *label = AppStyle::imageLabel(AppStyle::kLoginLogo, kLoginLogoHeight);
    label->setObjectName(u"loginLogo"_s);
    return label;
}

// A flat button styled as text. It does nothing until the caller connects it, and it has no parent
// until a layout takes it.
QPushButton *link(const QString &key, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppStyle::kLoginLink.font());
    button->setStyleSheet(AppStyle::loginLinkStyleSheet());
    return button;
}

} // namespace

// The order matters: buildColumn() creates `_form`, which prefill() and the login state handler
// use, so both come after it.
LoginPage::LoginPage(ProviderContainer &container, QWidget *parent) : QWidget(parent), _container(container)
{
    setObjectName(u"loginPage"_s);
    // paintEvent covers the whole page, so the root view's background is not filled beneath it first: on a full
    // screen window that fill costs milliseconds of the first frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A window lower than the column scrolls instead of cutting it off. Being resizable, the
    // content also grows with the viewport, which gives the stretches room to centre the column.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Left unfilled so that the colour painted by paintEvent() shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->addStretch();
    centre->addWidget(buildColumn());
    centre->addStretch();
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // the page paints the background; setWidget turned this on
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    _loginState = _container.listen(loginNotifierProvider,
                                    [this](const LoginState &, const LoginState &next) { onLoginState(next); });
    // A session ended under this page (a cancelled first-time setup) leaves no busy overlay behind.
    _session = _container.listen(sessionStateProvider,
                                 [this](const std::shared_ptr<const Auth> &, const std::shared_ptr<const Auth> &next) {
                                     // Only the end of a session matters here; a session that
                                     // starts leaves the overlay as it is.
                                     if (!next) {
                                         closeOverlay();
                                     }
                                 });
    prefill();
}

LoginPage::~LoginPage() = default;

// The stretches at both ends centre the parts vertically, while the margins keep 40 pixels above
// and below even when the stretches shrink to nothing. Sets `_form` on the way.
QWidget *LoginPage::buildColumn()
{
    auto *column = new QWidget;
    column->setFixedWidth(kLoginColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, kSectionGap, 0, kSectionGap);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(logo(), 0, Qt::AlignHCenter);
    layout->addSpacing(kLogoVersionGap);
    QLabel *version = AppStyle::kLoginVersion.label(u"Ver."_s + appVersion(), Qt::AlignCenter);
    version->setObjectName(u"loginVersion"_s);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addSpacing(kSectionGap);

    _form = new LoginForm;
    connect(_form, &LoginForm::loginRequested, this, &LoginPage::loginAction);
    layout->addWidget(_form);
    layout->addSpacing(kSectionGap);
    layout->addWidget(buildLinks(), 0, Qt::AlignHCenter);
    layout->addStretch();
    return column;
}

QWidget *LoginPage::buildLinks()
{
    // One under the other: the maker's notice may be long.
    auto *links = new QWidget;
    auto *column = new QVBoxLayout(links);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLoginLinkGap);
    QPushButton *privacy = link(u"privacyPolicyLink"_s, u"当社の個人情報保護方針"_s);
    connect(privacy, &QPushButton::clicked, this, [this] { openUrl(BuildSettings::privacyPolicyUrl()); });
    QPushButton *licenses = link(u"licenseLink"_s, u"オープンソースライセンス"_s);
    // The navigator is looked up at the click, since the links are built while the page itself is
    // still under construction.
    connect(licenses, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->open(new LicensePage, RouteOptions::page());
        }
    });
    QPushButton *maker = link(u"makerLink"_s, BuildSettings::makerNoticeText());
    connect(maker, &QPushButton::clicked, this, [this] { openUrl(BuildSettings::makerHomeUrl()); });
    for (QPushButton *button : {privacy, licenses, maker}) {
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    return links;
}

// Both IDs are empty when the preferences cannot be read, and the form then stays blank.
void LoginPage::prefill()
{
    const LastLoginIds ids = LoginNotifier::lastLoginIds();
    _form->prefill(ids.companyId, ids.userId);
}

// Without a navigator there is no place for the overlay, so no request is sent either. The overlay
// goes up before postAuth() starts, so that whichever outcome follows finds it in `_overlay` to
// close.
void LoginPage::loginAction()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        return;
    }
    // The button stays enabled during the check, so a password input that kept the focus could ask
    // for a second login on Enter.
    _form->clearInputFocus();
    _overlay = FullScreenProgressIndicator::show(*navigator);
    detach(_container.notifier(loginNotifierProvider).postAuth(_form->companyId(), _form->userId(), _form->password()));
}

// Loading keeps the overlay and only removes an old error text. Acceptance is handled next; what
// passes beyond it is a rejection or a failure, and both take the overlay down first.
void LoginPage::onLoginState(const LoginState &state)
{
    if (std::holds_alternative<LoginLoading>(state)) {
        _form->hideError();
        return;
    }
    if (const auto *accepted = std::get_if<LoginAccepted>(&state)) {
        // Offline, the session has started already: the home replaces this screen, overlay and all.
        if (accepted->path == LoginPath::online) {
            // The coroutine takes its own copy of the accepted login, because `state` is only a
            // reference held for this callback.
            detach(continueSignIn(*accepted));
        }
        return;
    }
    closeOverlay();
    if (const auto *rejected = std::get_if<LoginRejected>(&state)) {
        // A rejection blocks the button until an input changes, since the same texts would be sent
        // again. A failure leaves it enabled, so the user can retry unchanged.
        _form->disableLogin();
        // The wording follows the path the refused login took, not the connection when the answer came.
        _form->showError(rejected->path == LoginPath::online);
        return;
    }
    detach(showLoginError());
}

// Nothing touches the page after the await, so the dialog may outlast it.
QCoro::Task<> LoginPage::showLoginError()
{
    if (Navigator *navigator = Navigator::of(this)) {
        co_await ErrorDialog::show(*navigator, ErrorDialogType::error, false);
    }
}

// Runs for online logins only. Without a server version the dialog is skipped and the session
// starts directly.
QCoro::Task<> LoginPage::continueSignIn(LoginAccepted accepted)
{
    // The dialog can stay open for any length of time, and the page may be destroyed meanwhile;
    // this pointer then turns null.
    const QPointer<LoginPage> self(this);
    closeOverlay();
    // Compares for difference, not for order: with the program at 2.1.0, a server naming 2.0.0
    // brings up the dialog just as 2.2.0 does.
    if (accepted.serverVersion && accepted.serverVersion->version != appVersion()) {
        Navigator *navigator = Navigator::of(this);
        if (!navigator) {
            co_return;
        }
        auto *dialog = new VersionUpDialog(*accepted.serverVersion, _container.read(urlOpenerProvider));
        const std::optional<DialogActionType> action =
            co_await navigator->push<DialogActionType>(dialog, RouteOptions::dialog().withDismissable(false));
        // `self` is tested before any member is used again. Only cancel goes on to the session; a
        // dialog closed without a result gives an empty optional, which differs from cancel and
        // ends the login here.
        if (!self || action != DialogActionType::cancel) {
            co_return;
        }
    }
    // A refused session comes back as LoginFailed, which shows the error dialog.
    detach(_container.notifier(loginNotifierProvider).signIn(std::move(accepted.auth)));
}

// May be called repeatedly: the handle is reset at the end, so a second call finds nothing to
// close. That matters because the session listener, the state handler and continueSignIn() all
// call it.
void LoginPage::closeOverlay()
{
    if (Navigator *navigator = Navigator::of(this); navigator && !_overlay.isNull()) {
        navigator->close(_overlay);
    }
    _overlay = {};
}

void LoginPage::openUrl(const QString &url)
{
    (void)_container.read(urlOpenerProvider)->open(QUrl(url));
}

// Has to cover the full rect(), because WA_OpaquePaintEvent promises Qt that no pixel is left
// unpainted.
void LoginPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppStyle::kLoginBackground);
}

} // namespace hv
