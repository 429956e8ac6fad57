#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>
#include <QStringView>

#include "common/util/record.h"
#include "model/entity/deg_min_sec.h"

namespace hv {

// A base: where a helicopter unit is stationed and its flights depart. Compared by identity; screens
// match bases by locationId.
struct Location final {
    qint64 locationId = 0;
    QString locationName{};
    std::optional<QString> prefectureCode{};
    std::optional<QString> prefectureName{};
    std::optional<QString> baseHospitalName{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<DegMinSec> latitudeDms{};
    std::optional<DegMinSec> longitudeDms{};
    std::optional<QString> managementCodeMajor{};
    std::optional<QString> managementCodeSub{};
    // Cruising speed in knots, for flight times.
    std::optional<qint64> flightSpeed{};

    static constexpr std::string_view typeName = "Location";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&Location::locationId, "locationId"),
                          field(&Location::locationName, "locationName"),
                          field(&Location::prefectureCode, "prefectureCode"),
                          field(&Location::prefectureName, "prefectureName"),
                          field(&Location::baseHospitalName, "baseHospitalName"),
                          field(&Location::latitude, "latitude"),
                          field(&Location::longitude, "longitude"),
                          field(&Location::latitudeDms, "latitudeDms"),
                          field(&Location::longitudeDms, "longitudeDms"),
                          field(&Location::managementCodeMajor, "managementCodeMajor"),
                          field(&Location::managementCodeSub, "managementCodeSub"),
                          field(&Location::flightSpeed, "flightSpeed")};
    }

    // Case-sensitive substring test on the name; every name contains the empty text.
    [[nodiscard]] bool containsLocation(QStringView text) const { return locationName.contains(text); }
};

// The reply of the base list and of the base change list. A null list counts as empty.
struct ApiLocation final {
    std::optional<ConstList<std::shared_ptr<Location>>> locations{};
    std::optional<ConstList<qint64>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiLocation";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiLocation::locations, "locations"), field(&ApiLocation::deletedIds, "deletedIds"),
                          field(&ApiLocation::latestUpdatedAt, "latestUpdatedAt")};
    }
};

} // namespace hv
