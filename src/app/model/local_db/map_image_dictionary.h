#pragma once

#include "model/local_db/folder_dictionary.h"

namespace hv {

// The tile cache lies under the application-support folder.
class MapImageDictionary final : public FolderDictionary<MapImageDictionary, &Directories::applicationSupport>
{};

} // namespace hv
