#include "ui/rendezvous_point/rendezvous_point_page.h"

#include <utility>

#include "model/entity/user.h"
#include "ui/common/menu/row_menu_bar.h"

using namespace Qt::StringLiterals;

namespace hv {

RendezvousPointPage::RendezvousPointPage(ProviderContainer &container, std::shared_ptr<User> user, QWidget *parent)
    : QWidget(parent), _user(std::move(user))
{
    setObjectName(u"rendezvousPointPage"_s);
    RowMenuBar::frame(this, container, new QWidget, u"RP管理"_s);
}

RendezvousPointPage::~RendezvousPointPage() = default;

} // namespace hv
