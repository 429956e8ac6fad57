#pragma once

#include <QStringView>

namespace hv {

// The one name the program files its data under (application-support folder, secure-storage service). It is
// fixed here so that renaming the executable never loses a user's preferences, database or token.
inline constexpr QStringView kAppStorageName = u"hovanta";

} // namespace hv
