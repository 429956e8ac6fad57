/*
 * Compiles the three collection templates for the ten operational record types, 30 definitions in
 * all. With the 27 in local_db_collections_address.cpp they answer the 57 declarations in
 * local_db_collections.h. A type belongs in one of the two units, never in both.
 */
#include "model/local_db/local_db.h"

// The collections of the operational records, declared `extern template` in local_db_collections.h.

namespace hv {

template class Query<RendezvousPoint>;
template class ReadCollection<RendezvousPoint>;
template class WriteCollection<RendezvousPoint>;
template class Query<RendezvousPointImage>;
template class ReadCollection<RendezvousPointImage>;
template class WriteCollection<RendezvousPointImage>;
template class Query<RendezvousPointFile>;
template class ReadCollection<RendezvousPointFile>;
template class WriteCollection<RendezvousPointFile>;
// A type added to the header needs all three lines here too; leaving out one shows up only at link
// time, in a unit that uses that template's members.
template class Query<Location>;
template class ReadCollection<Location>;
template class WriteCollection<Location>;
template class Query<LocationGroup>;
template class ReadCollection<LocationGroup>;
template class WriteCollection<LocationGroup>;
template class Query<Caution>;
template class ReadCollection<Caution>;
template class WriteCollection<Caution>;
template class Query<CautionImage>;
template class ReadCollection<CautionImage>;
template class WriteCollection<CautionImage>;
template class Query<CautionFile>;
template class ReadCollection<CautionFile>;
template class WriteCollection<CautionFile>;
template class Query<EmergencyUser>;
template class ReadCollection<EmergencyUser>;
template class WriteCollection<EmergencyUser>;
template class Query<FlightMemo>;
template class ReadCollection<FlightMemo>;
template class WriteCollection<FlightMemo>;

} // namespace hv
