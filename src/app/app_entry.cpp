#include <hovanta/app_entry.h>

#include "state/detach.h"
#include "ui/app_start.h"

extern "C" void hovanta_app_entry(const HovantaAppHost *host)
{
    if (!host || !host->setRootView) {
        return;
    }
    // Start-up runs on from the event loop; the runner shows the window with the root view's first frame.
    hv::detach(hv::startApp([host = *host](QWidget *root) { host.setRootView(host.engine, root); }));
}
