/*
 * Compiles the three collection templates for nine record types, 27 definitions in all: four
 * address levels and five block partitions. The include has to stay above them, because an extern
 * declaration must come before the definition in the same unit.
 */
#include "model/local_db/local_db.h"

// The collections of the address levels and the block partitions, declared `extern template` in local_db_collections.h.

namespace hv {

template class Query<Prefecture>;
template class ReadCollection<Prefecture>;
template class WriteCollection<Prefecture>;
template class Query<City>;
template class ReadCollection<City>;
template class WriteCollection<City>;
template class Query<Town1>;
template class ReadCollection<Town1>;
template class WriteCollection<Town1>;
template class Query<Town2>;
template class ReadCollection<Town2>;
template class WriteCollection<Town2>;
// An explicit definition instantiates every non-template member, used or not, so each member has
// to compile for each partition type.
template class Query<Block1Part1>;
template class ReadCollection<Block1Part1>;
template class WriteCollection<Block1Part1>;
template class Query<Block1Part2>;
template class ReadCollection<Block1Part2>;
template class WriteCollection<Block1Part2>;
template class Query<Block1Part3>;
template class ReadCollection<Block1Part3>;
template class WriteCollection<Block1Part3>;
template class Query<Block1Part4>;
template class ReadCollection<Block1Part4>;
template class WriteCollection<Block1Part4>;
template class Query<Block1Part5>;
template class ReadCollection<Block1Part5>;
template class WriteCollection<Block1Part5>;

} // namespace hv
