#pragma once

#include <QString>

namespace hv {

// The application's version and build number texts, as start-up reads them from the package. Empty until
// then.
[[nodiscard]] QString appVersion();
[[nodiscard]] QString appBuildNumber();

// Start-up calls this once; later calls change nothing, so the texts stay the same for the whole run.
void setAppVersion(const QString &version, const QString &buildNumber);

} // namespace hv
