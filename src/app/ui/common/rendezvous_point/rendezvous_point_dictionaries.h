#pragma once

#include "ui/common/local_db/folder_dictionary.h"

namespace hv {

// The photo folders of rendezvous points lie under the documents folder.
class RendezvousPointImageDictionary final
    : public FolderDictionary<RendezvousPointImageDictionary, &Directories::documents>
{};

// The reference-file folders of rendezvous points lie under the documents folder.
class RendezvousPointFileDictionary final
    : public FolderDictionary<RendezvousPointFileDictionary, &Directories::documents>
{};

} // namespace hv
