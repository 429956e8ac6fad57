#pragma once

#include "model/local_db/attachment_dictionary.h"

namespace hv {

// The reference files of rendezvous points, under "RP" / the point's folder key.
using RendezvousPointFileDictionary = AttachmentDictionary<RendezvousPointFileTraits>;
// The vicinity photos of rendezvous points, in the same folders as the reference files.
using RendezvousPointImageDictionary = AttachmentDictionary<RendezvousPointImageTraits>;

} // namespace hv
