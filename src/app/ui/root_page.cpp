/*
 * Assembles the application under one widget: clock, provider container with its overrides, root
 * state, and a navigator filling the page with the home route. Showing the page also hands its
 * window to the root state.
 */
#include "ui/root_page.h"

#include <QVBoxLayout>

#include "platform/connectivity_source.h"
#include "platform/system_clock.h"
#include "state/app_directory_provider.h"
#include "state/file_picker_provider.h"
#include "state/provider.h"
#include "ui/common/dialog_file_picker.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/menu/menu_screens.h"
#include "ui/common/navigator.h"
#include "ui/home/kivo_nure_home.h"
#include "ui/kivo_nure_app_state.h"

using namespace Qt::StringLiterals;

namespace hv {

// Members are initialised in the order of their declaration: the container refers to the clock and
// the state to the container, so the header's order matters.
RootPage::RootPage(std::shared_ptr<const Directories> directories, std::unique_ptr<ConnectivitySource> connectivity,
                   std::shared_ptr<FilePicker> filePicker, QWidget *parent)
    : QWidget(parent), _clock(std::make_unique<SystemClock>()),
      _container(std::make_unique<ProviderContainer>(
          *_clock, std::vector{directoriesProvider.overrideWithValue(std::move(directories)),
                               filePickerProvider.overrideWithValue(
                                   filePicker ? std::move(filePicker)
                                              : std::shared_ptr<FilePicker>(std::make_shared<DialogFilePicker>())),
                               menuRoutesProvider.overrideWithValue(makeScreenMenuRoutes())})),
      _state(std::make_unique<KivoNureAppState>(*_container, std::move(connectivity))), _navigator(new Navigator)
{
    setObjectName(u"rootPage"_s);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    _navigator->open(new KivoNureHome(*_container), RouteOptions::page());
}

RootPage::~RootPage()
{
    // Left to QWidget, this child would be deleted only after the container and the state are
    // destroyed.
    delete _navigator;
}

void RootPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on show because the page may be put into its host window after construction.
    _state->watchWindow(window());
}

} // namespace hv
