/*
 * Both texts live in one optional pair, so the getters see either neither or both.
 */
#include "common/util/app_info.h"

#include <optional>
#include <utility>

namespace hv {

namespace {

std::optional<std::pair<QString, QString>> &versionTexts()
{
    static std::optional<std::pair<QString, QString>> texts;
    return texts;
}

} // namespace

QString appVersion()
{
    return versionTexts() ? versionTexts()->first : QString();
}

QString appBuildNumber()
{
    return versionTexts() ? versionTexts()->second : QString();
}

void setAppVersion(const QString &version, const QString &buildNumber)
{
    // The test is whether a pair exists, so even empty texts count as set.
    if (!versionTexts()) {
        versionTexts() = std::pair{version, buildNumber};
    }
}

} // namespace hv
