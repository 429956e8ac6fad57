/*
 * Holds one rendezvous point as a plain record, used for both the server's JSON and the local
 * store. The members carry the data, and fields() pairs each with its name so that generic record
 * code can walk them without knowing the type. The store does not use that list:
 * rendezvousPointSchema names the members again on its own. A new field therefore needs a member,
 * an entry in fields() and a property in the schema, or it is lost on one of the two paths.
 */
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "common/util/record.h"
#include "model/entity/deg_min_sec.h"
#include "model/entity/file_detail.h"

namespace hv {

// A landing site where a helicopter meets ground units, as the server sends it. Every field may be
// missing. The kind, state, ADIZ flag and bubble colour are held as the codes received; readers decode
// them with rendezvousPointTypeFrom and its siblings. Compared by identity.
struct RendezvousPoint final {
    // Serves as the collection id in the store and is not repeated there as a property. It is
    // optional like the rest, so check it before using it as a key.
    std::optional<qint64> rendezvousPointId{};
    std::optional<QString> rendezvousPointName{};
    std::optional<QString> rendezvousPointNameRubi{};
    // A raw number and not an enum, so a code unknown to this program is still kept as received.
    std::optional<qint64> rendezvousPointType{};
    std::optional<qint64> rendezvousPointStatus{};
    std::optional<QString> managementCodeMajor{};
    std::optional<QString> managementCodeSub{};
    // Text only: the record has no locationId beside it, so it cannot be matched to a Location by
    // id.
    std::optional<QString> locationName{};
    std::optional<QString> mapPage{};
    std::optional<QString> gpsNumber{};
    std::optional<QString> owner{};
    std::optional<QString> phoneNumber{};
    std::optional<QString> fireHeadquarters{};
    std::optional<qint64> fireHeadquartersId{};
    // Text, as in Prefecture, so a leading zero such as in "01" is kept.
    std::optional<QString> prefectureCode{};
    std::optional<QString> prefectureName{};
    std::optional<QString> cityCode{};
    std::optional<QString> cityName{};
    std::optional<QString> address{};
    std::optional<QString> surfaceAndSpace{};
    std::optional<QString> remarks{};
    std::optional<QDateTime> registeredAt{};
    std::optional<QString> naming{};
    // Spelt as the server spells it.
    std::optional<QString> precausions{};
    std::optional<qint64> elevation{};
    // The position is held twice, here as decimal numbers and below in degrees, minutes and
    // seconds; 35.5 corresponds to 35 degrees 30 minutes. Nothing in this type converts one to the
    // other, so code that changes one form must set the other too.
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<DegMinSec> latitudeDms{};
    std::optional<DegMinSec> longitudeDms{};
    // A number and not a bool, so null, meaning no value, stays distinct from a received 0.
    std::optional<qint64> adiz{};
    // The entries are shared pointers, so copies of this record refer to the same FileDetail
    // objects. A null list and an empty one are different values.
    std::optional<ConstList<std::shared_ptr<FileDetail>>> vicinityPhotoFiles{};
    std::optional<ConstList<std::shared_ptr<FileDetail>>> referenceFiles{};
    std::optional<QString> rendezvousPointBubbleBackgroundColor{};

    static constexpr std::string_view typeName = "RendezvousPoint";
    static constexpr RecordKind kind = RecordKind::plain;
    // Entries follow the order of the members. The texts serve as the JSON keys, since no entry
    // sets a key of its own, so they must keep the server's spelling, "precausions" included.
    static constexpr auto fields()
    {
        using R = RendezvousPoint;
        return std::tuple{field(&R::rendezvousPointId, "rendezvousPointId"),
                          field(&R::rendezvousPointName, "rendezvousPointName"),
                          field(&R::rendezvousPointNameRubi, "rendezvousPointNameRubi"),
                          field(&R::rendezvousPointType, "rendezvousPointType"),
                          field(&R::rendezvousPointStatus, "rendezvousPointStatus"),
                          field(&R::managementCodeMajor, "managementCodeMajor"),
                          field(&R::managementCodeSub, "managementCodeSub"),
                          field(&R::locationName, "locationName"),
                          field(&R::mapPage, "mapPage"),
                          field(&R::gpsNumber, "gpsNumber"),
                          field(&R::owner, "owner"),
                          field(&R::phoneNumber, "phoneNumber"),
                          field(&R::fireHeadquarters, "fireHeadquarters"),
                          field(&R::fireHeadquartersId, "fireHeadquartersId"),
                          field(&R::prefectureCode, "prefectureCode"),
                          field(&R::prefectureName, "prefectureName"),
                          field(&R::cityCode, "cityCode"),
                          field(&R::cityName, "cityName"),
                          field(&R::address, "address"),
                          field(&R::surfaceAndSpace, "surfaceAndSpace"),
                          field(&R::remarks, "remarks"),
                          field(&R::registeredAt, "registeredAt"),
                          field(&R::naming, "naming"),
                          field(&R::precausions, "precausions"),
                          field(&R::elevation, "elevation"),
                          field(&R::latitude, "latitude"),
                          field(&R::longitude, "longitude"),
                          field(&R::latitudeDms, "latitudeDms"),
                          field(&R::longitudeDms, "longitudeDms"),
                          field(&R::adiz, "adiz"),
                          field(&R::vicinityPhotoFiles, "vicinityPhotoFiles"),
                          field(&R::referenceFiles, "referenceFiles"),
                          field(&R::rendezvousPointBubbleBackgroundColor, "rendezvousPointBubbleBackgroundColor")};
    }
};

} // namespace hv
