#pragma once

#include "model/entity/deg_min_sec.h"
#include "model/entity/file_detail.h"
#include "platform/object_store/schema.h"

namespace hv {

// The layouts of the records stored inside other records of the local object store.
const Schema<DegMinSec> &degMinSecSchema();
const Schema<FileDetail> &fileDetailSchema();

} // namespace hv
