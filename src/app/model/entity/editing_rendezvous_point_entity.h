#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <QDateTime>
#include <QString>

#include "common/constant/adiz.h"
#include "common/constant/rendezvous_point_bubble_background_color.h"
#include "common/constant/rendezvous_point_status.h"
#include "common/constant/rendezvous_point_type.h"
#include "common/util/record.h"
#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"

namespace hv {

// The part of the rendezvous-point form's state that is not plain typed text. The default value is the
// state of a new form (the form sets `registerDate` to the current time when it creates it).
struct EditingRendezvousPointEntity final {
    bool isReadyToSend = false;
    // Set when the server refused the last save because the GPS number is taken.
    bool isDuplicatedGpsNumber = false;
    std::optional<qint64> rendezvousPointId{};
    RendezvousPointStatus rendezvousPointStatus = RendezvousPointStatus::enabled;
    std::optional<QDateTime> registerDate{};
    Adiz adiz = Adiz::N;
    RendezvousPointType rendezvousPointType = RendezvousPointType::none;
    std::optional<QString> fireHeadquarters{};
    std::optional<QString> mapPage{};
    RendezvousPointBubbleBackgroundColor rendezvousPointBubbleBackgroundColor =
        RendezvousPointBubbleBackgroundColor::white;
    std::shared_ptr<Location> location{};
    std::optional<QString> rendezvousPointName{};
    std::optional<QString> gpsNumber{};
    std::optional<QString> address{};
    std::optional<QString> prefectureCode{};
    std::optional<QString> cityCode{};
    std::optional<qint64> latitudeDeg{};
    std::optional<qint64> latitudeMin{};
    std::optional<qint64> latitudeSec{};
    std::optional<qint64> longitudeDeg{};
    std::optional<qint64> longitudeMin{};
    std::optional<qint64> longitudeSec{};
    // The bases offered in the form's base dropdown.
    ConstList<std::shared_ptr<Location>> locations{};

    static constexpr std::string_view typeName = "EditingRendezvousPointEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = EditingRendezvousPointEntity;
        return std::tuple{field(&R::isReadyToSend, "isReadyToSend"),
                          field(&R::isDuplicatedGpsNumber, "isDuplicatedGpsNumber"),
                          field(&R::rendezvousPointId, "rendezvousPointId"),
                          field(&R::rendezvousPointStatus, "rendezvousPointStatus"),
                          field(&R::registerDate, "registerDate"),
                          field(&R::adiz, "adiz"),
                          field(&R::rendezvousPointType, "rendezvousPointType"),
                          field(&R::fireHeadquarters, "fireHeadquarters"),
                          field(&R::mapPage, "mapPage"),
                          field(&R::rendezvousPointBubbleBackgroundColor, "rendezvousPointBubbleBackgroundColor"),
                          field(&R::location, "location"),
                          field(&R::rendezvousPointName, "rendezvousPointName"),
                          field(&R::gpsNumber, "gpsNumber"),
                          field(&R::address, "address"),
                          field(&R::prefectureCode, "prefectureCode"),
                          field(&R::cityCode, "cityCode"),
                          field(&R::latitudeDeg, "latitudeDeg"),
                          field(&R::latitudeMin, "latitudeMin"),
                          field(&R::latitudeSec, "latitudeSec"),
                          field(&R::longitudeDeg, "longitudeDeg"),
                          field(&R::longitudeMin, "longitudeMin"),
                          field(&R::longitudeSec, "longitudeSec"),
                          field(&R::locations, "locations")};
    }

    // The state of a form opened on a stored point, with `base` the offered base of the point's
    // location name (null when none is found or the bases are not loaded). The codes are decoded with
    // their fallbacks and the seconds truncated; `isDuplicatedGpsNumber` and `locations` are kept, and
    // the form is not ready to send until its first change.
    [[nodiscard]] EditingRendezvousPointEntity filledFrom(const RendezvousPoint &point,
                                                          std::shared_ptr<Location> base) const;

    template <typename... Changes>
    [[nodiscard]] EditingRendezvousPointEntity copyWith(Changes &&...changes) const
    {
        return hv::copyWith(*this, std::forward<Changes>(changes)...);
    }
};

} // namespace hv
