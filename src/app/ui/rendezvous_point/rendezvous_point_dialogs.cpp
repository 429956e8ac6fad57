/*
 * Builds the standard set of dialog openers, where each one creates its page or dialog anew and
 * pushes it through one shared helper, whose task yields the dialog's action or nothing.
 */
#include "ui/rendezvous_point/rendezvous_point_dialogs.h"

#include <utility>

#include "ui/common/navigator.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_page.h"
#include "ui/rendezvous_point/export_rendezvous_point_page.h"
#include "ui/rendezvous_point/upload_rendezvous_points_dialog.h"

namespace hv {

namespace {

// Gives the three openers the same route options, so a change here reaches each of them. The
// widget comes without a parent, straight from the opener.
RendezvousPointDialogs::Result push(Navigator &navigator, QWidget *dialog)
{
    return navigator.push<DialogActionType>(dialog, RouteOptions::dialog().withDismissable(false));
}

} // namespace

RendezvousPointDialogs RendezvousPointDialogs::standard()
{
    return {
        [](ProviderContainer &container, Navigator &navigator, std::shared_ptr<const RendezvousPoint> point) {
            return push(navigator, new AddModifyRendezvousPointPage(container, std::move(point)));
        },
        [](ProviderContainer &container, Navigator &navigator, std::shared_ptr<const User> user) {
            return push(navigator, new ExportRendezvousPointPage(container, std::move(user)));
        },
        [](ProviderContainer &container, Navigator &navigator) {
            return push(navigator, new UploadRendezvousPointsDialog(container));
        },
    };
}

} // namespace hv
