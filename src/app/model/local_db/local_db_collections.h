/*
 * Keeps units that include it from instantiating the non-inline members of Query, ReadCollection
 * and WriteCollection for the record types below. Each type takes three lines, 57 in all, and each
 * line needs its matching definition in exactly one .cpp file: without one, uses of those members
 * fail to link, and a second one breaks the one-definition rule. The entity headers come first
 * because the templates are named with their record types. local_db.h includes this header, so
 * users of LocalDb get the declarations with it.
 */
#pragma once

// The nineteen collections of the local database, declared `extern template` so that a unit that reads or
// writes their records (the services, and the tests that use a bare store) does not compile their code again.

#include "model/entity/block1_part.h"
#include "model/entity/city.h"
#include "model/entity/emergency_user.h"
#include "model/entity/operational_schemas.h"
#include "model/entity/prefecture.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "platform/object_store/collection.h"

namespace hv {

// Their code is compiled once, in local_db_collections_address.cpp and
// local_db_collections_operational.cpp, not in every unit that reads or writes records.
extern template class Query<Prefecture>;
extern template class ReadCollection<Prefecture>;
extern template class WriteCollection<Prefecture>;
extern template class Query<City>;
extern template class ReadCollection<City>;
extern template class WriteCollection<City>;
extern template class Query<Town1>;
extern template class ReadCollection<Town1>;
extern template class WriteCollection<Town1>;
extern template class Query<Town2>;
extern template class ReadCollection<Town2>;
extern template class WriteCollection<Town2>;
// The five block partitions are five distinct record types and take fifteen lines. A sixth would
// need three lines here, three definitions and an entry in LocalDb::schemas().
extern template class Query<Block1Part1>;
extern template class ReadCollection<Block1Part1>;
extern template class WriteCollection<Block1Part1>;
extern template class Query<Block1Part2>;
extern template class ReadCollection<Block1Part2>;
extern template class WriteCollection<Block1Part2>;
extern template class Query<Block1Part3>;
extern template class ReadCollection<Block1Part3>;
extern template class WriteCollection<Block1Part3>;
extern template class Query<Block1Part4>;
extern template class ReadCollection<Block1Part4>;
extern template class WriteCollection<Block1Part4>;
extern template class Query<Block1Part5>;
extern template class ReadCollection<Block1Part5>;
extern template class WriteCollection<Block1Part5>;
// From here on the definitions are in local_db_collections_operational.cpp; those of the types
// above are in local_db_collections_address.cpp.
extern template class Query<RendezvousPoint>;
extern template class ReadCollection<RendezvousPoint>;
extern template class WriteCollection<RendezvousPoint>;
extern template class Query<RendezvousPointImage>;
extern template class ReadCollection<RendezvousPointImage>;
extern template class WriteCollection<RendezvousPointImage>;
extern template class Query<RendezvousPointFile>;
extern template class ReadCollection<RendezvousPointFile>;
extern template class WriteCollection<RendezvousPointFile>;
// The updater's localDbUpdaterApplyChanges works on WriteCollection<Location> and
// WriteCollection<LocationGroup>, so its unit relies on these lines.
extern template class Query<Location>;
extern template class ReadCollection<Location>;
extern template class WriteCollection<Location>;
extern template class Query<LocationGroup>;
extern template class ReadCollection<LocationGroup>;
extern template class WriteCollection<LocationGroup>;
extern template class Query<Caution>;
extern template class ReadCollection<Caution>;
extern template class WriteCollection<Caution>;
extern template class Query<CautionImage>;
extern template class ReadCollection<CautionImage>;
extern template class WriteCollection<CautionImage>;
extern template class Query<CautionFile>;
extern template class ReadCollection<CautionFile>;
extern template class WriteCollection<CautionFile>;
extern template class Query<EmergencyUser>;
extern template class ReadCollection<EmergencyUser>;
extern template class WriteCollection<EmergencyUser>;
// FlightMemosService uses these: its base read builds a Query<FlightMemo>, and its write
// transaction fills a WriteCollection<FlightMemo>.
extern template class Query<FlightMemo>;
extern template class ReadCollection<FlightMemo>;
extern template class WriteCollection<FlightMemo>;

} // namespace hv
