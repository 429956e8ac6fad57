#include "support/demo_accounts.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace hv::test {

dev::DemoUser demoUser(DemoRole role)
{
    static const std::pair<DemoRole, QString> kUserIds[] = {
        {DemoRole::general, u"demo-general"_s},
        {DemoRole::cs, u"demo-cs"_s},
        {DemoRole::dataAdministrator, u"demo-data"_s},
        {DemoRole::systemAdministrator, u"demo-admin"_s},
    };
    const auto named = std::find_if(std::cbegin(kUserIds), std::cend(kUserIds),
                                    [role](const auto &entry) { return entry.first == role; });
    const QList<dev::DemoUser> users = dev::demoUsers();
    const auto user = std::find_if(users.cbegin(), users.cend(), [&named](const dev::DemoUser &candidate) {
        return candidate.userId == named->second;
    });
    // Every role of the table has its account on the server; an empty one fails the sign-in that uses it.
    return user != users.cend() ? *user : dev::DemoUser{};
}

} // namespace hv::test
