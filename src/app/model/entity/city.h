#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/schema.h"

namespace hv {

// A city (municipality) of a prefecture, stored under its code read as a number.
struct City final {
    QString cityCode{};
    QString prefectureCode{};
    QString cityName{};
    std::optional<QString> cityNameRuby{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};

    static constexpr std::string_view typeName = "City";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&City::cityCode, "cityCode"), field(&City::prefectureCode, "prefectureCode"),
                          field(&City::cityName, "cityName"), field(&City::cityNameRuby, "cityNameRuby"),
                          field(&City::latitude, "latitude"), field(&City::longitude, "longitude")};
    }

    // The cities whose prefectureCode is exactly this text.
    [[nodiscard]] static Filter prefectureCodeEqualTo(QString code);
};

// The city change list. latestUpdatedAt is passed back unchanged as the next since-time.
struct ApiCities final {
    ConstList<std::shared_ptr<City>> cities{};
    std::optional<ConstList<QString>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiCities";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiCities::cities, "cities"), field(&ApiCities::deletedIds, "deletedIds"),
                          field(&ApiCities::latestUpdatedAt, "latestUpdatedAt")};
    }
};

// Id: the code as a decimal number; any other code gets a new id at every write. No index: the
// prefecture condition scans the cities.
const Schema<City> &citySchema();

} // namespace hv
