#pragma once

#include <QList>

#include "model/entity/caution.h"
#include "model/entity/caution_attachment.h"
#include "model/entity/flight_memo.h"
#include "model/entity/location.h"
#include "model/entity/location_group.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/rendezvous_point_attachment.h"
#include "platform/object_store/collection.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/schema.h"

namespace hv {

// The local collections of rendezvous points, bases, groups, cautions, flight memos and the attachment
// rows. Points and cautions take their id from their id field and get the stored id back on reading;
// bases, groups and memos store their id field as a property too; attachment rows get the id the store
// chose written back into `id`.
const Schema<RendezvousPoint> &rendezvousPointSchema();
const Schema<Location> &locationSchema();
const Schema<LocationGroup> &locationGroupSchema();
const Schema<RendezvousPointFile> &rendezvousPointFileSchema();
const Schema<RendezvousPointImage> &rendezvousPointImageSchema();
const Schema<Caution> &cautionSchema();
const Schema<CautionFile> &cautionFileSchema();
const Schema<CautionImage> &cautionImageSchema();
const Schema<FlightMemo> &flightMemoSchema();

// The records stored inside them.
const Schema<EmbeddedLocation> &embeddedLocationSchema();
const Schema<MemoLocation> &memoLocationSchema();
const Schema<Destination> &destinationSchema();

// The nine collections above, for opening the store.
QList<const SchemaBase *> operationalCollectionSchemas();

// The query steps the flight-memo panel lists one base's memos with:
//
//     txn.collection(flightMemoSchema()).where(FlightMemoQuery::location(FlightMemoQuery::locationIdEqualTo(id)))
struct FlightMemoQuery final {
    FlightMemoQuery() = delete;

    // Memos whose departure base satisfies the condition.
    [[nodiscard]] static Filter location(Filter memoLocationCondition);
    // A condition on a memo's departure base.
    [[nodiscard]] static Filter locationIdEqualTo(qint64 locationId);
    // Latest day first; memos of the same day by ascending id.
    static Query<FlightMemo> &sortByTakeoffDateDesc(Query<FlightMemo> &query);
};

} // namespace hv
