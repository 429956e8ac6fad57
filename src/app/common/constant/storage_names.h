#pragma once

#include <QStringView>

namespace hv {

// The one name the program files its data under (application-support folder, secure-storage service). It is
// fixed here so that renaming the executable never loses a user's preferences, database or token.
inline constexpr QStringView kAppStorageName = u"hovanta";

// The folder under the documents folder that holds the downloaded attachments of rendezvous points and cautions.
// Users find their offline copies there, so the name stays as it is across versions.
inline constexpr QStringView kAttachmentFolderName = u"KIVO Nure";

} // namespace hv
