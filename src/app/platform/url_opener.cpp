/*
 * An invalid address returns false without reaching the desktop.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

namespace hv {

bool DesktopUrlOpener::open(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace hv
