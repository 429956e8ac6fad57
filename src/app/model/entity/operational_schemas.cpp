/*
 * Describes how points, bases, groups, cautions, flight memos and attachment rows are laid out in
 * the local object store, and builds the filters and sort that list memos. Each schema is a
 * function-local static: the first call builds it, and later calls return the same object. A
 * schema that nests records calls the nested record's schema function while it is being built, so
 * inner schemas are ready first whatever is called first. The query helpers at the end refer to
 * properties by name as text, so those names must stay equal to the ones registered here.
 */
#include "model/entity/operational_schemas.h"

#include "model/entity/embedded_schemas.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Shared layout for the file and image rows of rendezvous points. Kind picks the record type,
// while the name and identifier come from the caller because the two kinds live in separate
// collections. A property added here reaches both.
template <class Kind>
Schema<RendezvousPointAttachment<Kind>> rendezvousPointAttachmentSchema(QString name, qint64 identifier)
{
    using R = RendezvousPointAttachment<Kind>;
    // A row has no natural key from the server to use as its id, so the store's choice is attached
    // to the record. Rows carry the point's name, gpsNumber and locationName as plain text, not a
    // link to the point's record.
    return SchemaBuilder<R>::collection(std::move(name), identifier)
        .idField(&R::id, IdField::ReadBackAndAttach)
        .property(u"fileId"_s, &R::fileId)
        .property(u"fileName"_s, &R::fileName)
        .property(u"gpsNumber"_s, &R::gpsNumber)
        .property(u"locationName"_s, &R::locationName)
        .property(u"path"_s, &R::path)
        .property(u"rendezvousPointName"_s, &R::rendezvousPointName)
        .property(u"url"_s, &R::url)
        .build();
}

// The counterpart for cautions, kept apart from the point version because the owner is described
// differently: these rows hold cautionId and cautionName, where point rows hold gpsNumber,
// locationName and rendezvousPointName. The id handling is the same.
template <class Kind>
Schema<CautionAttachment<Kind>> cautionAttachmentSchema(QString name, qint64 identifier)
{
    using R = CautionAttachment<Kind>;
    return SchemaBuilder<R>::collection(std::move(name), identifier)
        .idField(&R::id, IdField::ReadBackAndAttach)
        .property(u"cautionId"_s, &R::cautionId)
        .property(u"cautionName"_s, &R::cautionName)
        .property(u"fileId"_s, &R::fileId)
        .property(u"fileName"_s, &R::fileName)
        .property(u"path"_s, &R::path)
        .property(u"url"_s, &R::url)
        .build();
}

// The stored hashCode properties: the record's own hash with seed 0, so the value is deterministic.
// Nothing reads it back.
template <class R>
qint64 storedHash(const R &record)
{
    // qHash is found through the record's own namespace, so a type used here needs an overload
    // taking a seed. The result is unsigned and the stored value signed: with a 64-bit size_t, a
    // hash of 2^64 - 1 is stored as -1. No bits are lost.
    return static_cast<qint64>(qHash(record, 0));
}

} // namespace

// Stores the whole record: 32 fields as properties and rendezvousPointId as the collection id.
// Since that id is not a property as well, a filter on a property named rendezvousPointId has
// nothing to match, and the field is filled on reading only because of ReadBack.
const Schema<RendezvousPoint> &rendezvousPointSchema()
{
    using R = RendezvousPoint;
    // Properties are listed by name in alphabetical order, as in the other schemas here, not in
    // the order of fields(). The name texts are what the store knows, so renaming a C++ member
    // alone leaves stored data readable, while changing a text does not.
    static const Schema<R> schema =
        SchemaBuilder<R>::collection(u"RendezvousPoint"_s, 7793847648268231132)
            .idField(&R::rendezvousPointId, IdField::ReadBack)
            .property(u"address"_s, &R::address)
            .property(u"adiz"_s, &R::adiz)
            .property(u"cityCode"_s, &R::cityCode)
            .property(u"cityName"_s, &R::cityName)
            .property(u"elevation"_s, &R::elevation)
            .property(u"fireHeadquarters"_s, &R::fireHeadquarters)
            .property(u"fireHeadquartersId"_s, &R::fireHeadquartersId)
            .property(u"gpsNumber"_s, &R::gpsNumber)
            .property(u"latitude"_s, &R::latitude)
            .property(u"latitudeDms"_s, &R::latitudeDms, degMinSecSchema())
            .property(u"locationName"_s, &R::locationName)
            .property(u"longitude"_s, &R::longitude)
            .property(u"longitudeDms"_s, &R::longitudeDms, degMinSecSchema())
            .property(u"managementCodeMajor"_s, &R::managementCodeMajor)
            .property(u"managementCodeSub"_s, &R::managementCodeSub)
            .property(u"mapPage"_s, &R::mapPage)
            .property(u"naming"_s, &R::naming)
            .property(u"owner"_s, &R::owner)
            .property(u"phoneNumber"_s, &R::phoneNumber)
            .property(u"precausions"_s, &R::precausions)
            .property(u"prefectureCode"_s, &R::prefectureCode)
            .property(u"prefectureName"_s, &R::prefectureName)
            .property(u"referenceFiles"_s, &R::referenceFiles, fileDetailSchema())
            .property(u"registeredAt"_s, &R::registeredAt)
            .property(u"remarks"_s, &R::remarks)
            .property(u"rendezvousPointBubbleBackgroundColor"_s, &R::rendezvousPointBubbleBackgroundColor)
            .property(u"rendezvousPointName"_s, &R::rendezvousPointName)
            .property(u"rendezvousPointNameRubi"_s, &R::rendezvousPointNameRubi)
            .property(u"rendezvousPointStatus"_s, &R::rendezvousPointStatus)
            .property(u"rendezvousPointType"_s, &R::rendezvousPointType)
            .property(u"surfaceAndSpace"_s, &R::surfaceAndSpace)
            .property(u"vicinityPhotoFiles"_s, &R::vicinityPhotoFiles, fileDetailSchema())
            .build();
    return schema;
}

// Here locationId is both the collection id and a property. The property brings the value back on
// reading, so the id field needs no ReadBack mode, unlike the one of rendezvousPointSchema.
const Schema<Location> &locationSchema()
{
    using R = Location;
    static const Schema<R> schema = SchemaBuilder<R>::collection(u"Location"_s, -8833727672639471650)
                                        .idField(&R::locationId)
                                        .property(u"baseHospitalName"_s, &R::baseHospitalName)
                                        .property(u"flightSpeed"_s, &R::flightSpeed)
                                        .property(u"latitude"_s, &R::latitude)
                                        .property(u"latitudeDms"_s, &R::latitudeDms, degMinSecSchema())
                                        .property(u"locationId"_s, &R::locationId)
                                        .property(u"locationName"_s, &R::locationName)
                                        .property(u"longitude"_s, &R::longitude)
                                        .property(u"longitudeDms"_s, &R::longitudeDms, degMinSecSchema())
                                        .property(u"managementCodeMajor"_s, &R::managementCodeMajor)
                                        .property(u"managementCodeSub"_s, &R::managementCodeSub)
                                        .property(u"prefectureCode"_s, &R::prefectureCode)
                                        .property(u"prefectureName"_s, &R::prefectureName)
                                        .build();
    return schema;
}

// An embedded schema has no id of its own, so locationId is an ordinary property here. Two groups
// holding the same base each keep a separate copy, and a later change to the base does not reach
// those copies until the groups are written again.
const Schema<EmbeddedLocation> &embeddedLocationSchema()
{
    using R = EmbeddedLocation;
    static const Schema<R> schema = SchemaBuilder<R>::embedded(u"EmbeddedLocation"_s, 3126436996145364904)
                                        .property(u"locationId"_s, &R::locationId)
                                        .property(u"locationName"_s, &R::locationName)
                                        .property(u"prefectureCode"_s, &R::prefectureCode)
                                        .property(u"prefectureName"_s, &R::prefectureName)
                                        .build();
    return schema;
}

// `locations` is left out on purpose of the layout: only embeddedLocation is stored. A group
// received from the server must therefore go through LocationGroup::setEmbeddedLocation before it
// is written, or its bases are missing from the stored record.
const Schema<LocationGroup> &locationGroupSchema()
{
    using R = LocationGroup;
    static const Schema<R> schema = SchemaBuilder<R>::collection(u"LocationGroup"_s, 8690990031721363508)
                                        .idField(&R::locationGroupId)
                                        .property(u"embeddedLocation"_s, &R::embeddedLocation, embeddedLocationSchema())
                                        .property(u"isCsManagementGroup"_s, &R::isCsManagementGroup)
                                        .property(u"isRendezvousPointDisplayGroup"_s, &R::isRendezvousPointDisplayGroup)
                                        .property(u"locationGroupId"_s, &R::locationGroupId)
                                        .property(u"locationGroupName"_s, &R::locationGroupName)
                                        .build();
    return schema;
}

const Schema<RendezvousPointFile> &rendezvousPointFileSchema()
{
    // The template argument and the name must be changed together: the argument fixes the record
    // type, the name the collection its rows go to.
    static const auto schema =
        rendezvousPointAttachmentSchema<RendezvousPointFileKind>(u"RendezvousPointFile"_s, -2921327047082517306);
    return schema;
}

const Schema<RendezvousPointImage> &rendezvousPointImageSchema()
{
    static const auto schema =
        rendezvousPointAttachmentSchema<RendezvousPointImageKind>(u"RendezvousPointImage"_s, 3776368347208014483);
    return schema;
}

// Follows the pattern of rendezvousPointSchema: cautionId is the collection id alone and is put
// back on reading. The reference files and the vicinity photos are two separate lists that share
// one nested schema.
const Schema<Caution> &cautionSchema()
{
    using R = Caution;
    static const Schema<R> schema =
        SchemaBuilder<R>::collection(u"Caution"_s, 3000818792099748278)
            .idField(&R::cautionId, IdField::ReadBack)
            .property(u"cautionName"_s, &R::cautionName)
            .property(u"cautionReferenceFiles"_s, &R::cautionReferenceFiles, fileDetailSchema())
            .property(u"cautionVicinityPhotoFiles"_s, &R::cautionVicinityPhotoFiles, fileDetailSchema())
            .property(u"latitude"_s, &R::latitude)
            .property(u"latitudeDms"_s, &R::latitudeDms, degMinSecSchema())
            .property(u"longitude"_s, &R::longitude)
            .property(u"longitudeDms"_s, &R::longitudeDms, degMinSecSchema())
            .property(u"remarks"_s, &R::remarks)
            .build();
    return schema;
}

const Schema<CautionFile> &cautionFileSchema()
{
    // Uses the shared caution layout, so its columns match those of cautionImageSchema; only the
    // kind, name and identifier differ.
    static const auto schema = cautionAttachmentSchema<CautionFileKind>(u"CautionFile"_s, 7041435209311867553);
    return schema;
}

const Schema<CautionImage> &cautionImageSchema()
{
    static const auto schema = cautionAttachmentSchema<CautionImageKind>(u"CautionImage"_s, 7467515903117105833);
    return schema;
}

// The base as the memo holds it, nested in the memo with no id of its own. hashCode is computed
// from the record and has no member behind it. It comes from fieldsHash over
// MemoLocation::fields(), so a change to that field list can change the stored value.
const Schema<MemoLocation> &memoLocationSchema()
{
    using R = MemoLocation;
    static const Schema<R> schema = SchemaBuilder<R>::embedded(u"MemoLocation"_s, 6479340670535099694)
                                        .property(u"flightSpeed"_s, &R::flightSpeed)
                                        .computed(u"hashCode"_s, &storedHash<R>)
                                        .property(u"latitude"_s, &R::latitude)
                                        .property(u"locationId"_s, &R::locationId)
                                        .property(u"locationName"_s, &R::locationName)
                                        .property(u"longitude"_s, &R::longitude)
                                        .build();
    return schema;
}

// A stop of a memo, stored as coordinates and a name. No rendezvous point id is among the
// properties, so a stored destination cannot be traced back to its point by id.
const Schema<Destination> &destinationSchema()
{
    using R = Destination;
    static const Schema<R> schema = SchemaBuilder<R>::embedded(u"Destination"_s, -1376359499316704103)
                                        .computed(u"hashCode"_s, &storedHash<R>)
                                        .property(u"latitude"_s, &R::latitude)
                                        .property(u"longitude"_s, &R::longitude)
                                        .property(u"rendezvousPointName"_s, &R::rendezvousPointName, u"-"_s)
                                        .build();
    return schema;
}

// Nests one departure base and a list of destinations. The texts "location" and "takeoffDate" are
// used again by FlightMemoQuery below and must be changed in both places.
const Schema<FlightMemo> &flightMemoSchema()
{
    using R = FlightMemo;
    static const Schema<R> schema = SchemaBuilder<R>::collection(u"FlightMemo"_s, 2455055003231527552)
                                        .idField(&R::flightMemoId)
                                        .property(u"destinations"_s, &R::destinations, destinationSchema())
                                        .property(u"flightMemoId"_s, &R::flightMemoId)
                                        .computed(u"hashCode"_s, &storedHash<R>)
                                        .property(u"location"_s, &R::location, memoLocationSchema())
                                        .property(u"remarks"_s, &R::remarks)
                                        .property(u"takeoffDate"_s, &R::takeoffDate)
                                        .build();
    return schema;
}

// Lists collections only; the embedded schemas are reached through the collections that nest them.
// The pointers refer to function-local statics that last until the program ends, so the caller
// must not delete them. A new collection has to be added here to be known when the store is
// opened.
QList<const SchemaBase *> operationalCollectionSchemas()
{
    return {&rendezvousPointSchema(),
            &locationSchema(),
            &locationGroupSchema(),
            &rendezvousPointFileSchema(),
            &rendezvousPointImageSchema(),
            &cautionSchema(),
            &cautionFileSchema(),
            &cautionImageSchema(),
            &flightMemoSchema()};
}

// Moves the condition one level down: the property names inside it are looked up in the memo's
// nested base, not in the memo itself.
Filter FlightMemoQuery::location(Filter memoLocationCondition)
{
    return Filter::embedded(u"location"_s, std::move(memoLocationCondition));
}

// Has to be wrapped in location(), because locationId is a property of the nested base and
// flightMemoSchema has none by that name. For base 12, the inner condition is locationId = 12 and
// the wrapped one finds memos whose location holds 12.
Filter FlightMemoQuery::locationIdEqualTo(qint64 locationId)
{
    return Filter::eq(u"locationId"_s, locationId);
}

// The second argument, true, asks for descending order. The sort is added to the caller's own
// query, and the returned reference allows further chaining.
Query<FlightMemo> &FlightMemoQuery::sortByTakeoffDateDesc(Query<FlightMemo> &query)
{
    return query.sortBy(u"takeoffDate"_s, true);
}

} // namespace hv
