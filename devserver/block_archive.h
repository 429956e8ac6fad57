#pragma once

#include <QByteArray>
#include <QDateTime>

#include "block_rows.h"

namespace hv::dev {

// The address-block archive behind the sync URL: a zip of CSV files named
// block1s_<yyyyMMdd>_<HHmmss>_<n>.csv, each a header line and then one
// "block1Code,block1Name,longitude,latitude,town2Code" row per block, at most rowsPerFile rows a file. The
// rows are taken from the source as the entries are written.
[[nodiscard]] QByteArray buildBlockArchive(const BlockRowSource &rows, const QDateTime &madeAt, int rowsPerFile = 5000);

} // namespace hv::dev
