#include "ui/root_page.h"

#include <QVBoxLayout>

#include "platform/system_clock.h"
#include "state/provider.h"
#include "ui/common/navigator.h"
#include "ui/login/login_page.h"

namespace hv {

RootPage::RootPage(QWidget *parent)
    : QWidget(parent), _clock(std::make_unique<SystemClock>()),
      _container(std::make_unique<ProviderContainer>(*_clock)), _navigator(new Navigator)
{
    setObjectName(QStringLiteral("rootPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    _navigator->open(new LoginPage(*_container), RouteOptions::page());
}

RootPage::~RootPage()
{
    delete _navigator;
}

} // namespace hv
