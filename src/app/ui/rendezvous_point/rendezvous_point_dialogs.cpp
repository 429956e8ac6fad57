#include "ui/rendezvous_point/rendezvous_point_dialogs.h"

#include <utility>

#include <QHBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_page.h"
#include "ui/rendezvous_point/upload_rendezvous_points_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kCancelWidth = 160;
constexpr TextStyle kTitle{20, QFont::Bold};

RendezvousPointDialogs::Result push(Navigator &navigator, QWidget *dialog)
{
    return navigator.push<DialogActionType>(dialog, RouteOptions::dialog().withDismissable(false));
}

} // namespace

RendezvousPointStandInDialog::RendezvousPointStandInDialog(const QString &objectName, const QString &title,
                                                           QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent)
{
    setObjectName(objectName);
    addText(title, kTitle);
    auto *cancel = new GradientButton(u"キャンセル"_s, kCancelWidth);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &GradientButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, DialogActionType::cancel);
        }
    });
    addButtonRow()->addWidget(cancel);
}

RendezvousPointStandInDialog::~RendezvousPointStandInDialog() = default;

ExportRendezvousPointPage::ExportRendezvousPointPage(std::shared_ptr<const User> user, QWidget *parent)
    : RendezvousPointStandInDialog(u"exportRendezvousPointPage"_s, u"一括出力"_s, parent), _user(std::move(user))
{}

ExportRendezvousPointPage::~ExportRendezvousPointPage() = default;

RendezvousPointDialogs RendezvousPointDialogs::standard()
{
    return {
        [](ProviderContainer &container, Navigator &navigator, std::shared_ptr<const RendezvousPoint> point) {
            return push(navigator, new AddModifyRendezvousPointPage(container, std::move(point)));
        },
        [](ProviderContainer &, Navigator &navigator, std::shared_ptr<const User> user) {
            return push(navigator, new ExportRendezvousPointPage(std::move(user)));
        },
        [](ProviderContainer &container, Navigator &navigator) {
            return push(navigator, new UploadRendezvousPointsDialog(container));
        },
    };
}

} // namespace hv
