#pragma once

#include "ui/common/local_db/folder_dictionary.h"

namespace hv {

// The photo folders of cautions lie under the documents folder.
class CautionImageDictionary final : public FolderDictionary<CautionImageDictionary, &Directories::documents>
{};

// The reference-file folders of cautions lie under the documents folder.
class CautionFileDictionary final : public FolderDictionary<CautionFileDictionary, &Directories::documents>
{};

} // namespace hv
