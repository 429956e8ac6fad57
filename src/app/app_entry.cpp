#include <hovanta/app_entry.h>

#include "ui/root_page.h"

extern "C" void hovanta_app_entry(const HovantaAppHost *host)
{
    if (!host || !host->setRootView) {
        return;
    }
    host->setRootView(host->engine, new hv::RootPage);
}
