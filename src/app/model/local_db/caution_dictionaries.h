#pragma once

#include "model/local_db/attachment_dictionary.h"

namespace hv {

// The reference files of cautions, under "Caution" / the caution's id.
using CautionFileDictionary = AttachmentDictionary<CautionFileTraits>;
// The vicinity photos of cautions, in the same folders as the reference files.
using CautionImageDictionary = AttachmentDictionary<CautionImageTraits>;

} // namespace hv
