/*
 * Supplies the filter that selects cities by prefecture and the schema that stores them. The id
 * comes from parsing cityCode, and the store assigns one when parsing yields nothing.
 */
#include "model/entity/city.h"

#include "common/util/number_text.h"

using namespace Qt::StringLiterals;

namespace hv {

Filter City::prefectureCodeEqualTo(QString code)
{
    // This text must stay the same as the property name registered in citySchema.
    return Filter::eq(u"prefectureCode"_s, std::move(code));
}

const Schema<City> &citySchema()
{
    static const Schema<City> schema =
        SchemaBuilder<City>::collection(u"City"_s, 7924339642267295226)
            .idFromCodeElseAuto([](const City &city) { return parseDecimalInt64(city.cityCode); })
            .property(u"cityCode"_s, &City::cityCode)
            .property(u"cityName"_s, &City::cityName)
            .property(u"cityNameRuby"_s, &City::cityNameRuby)
            .property(u"latitude"_s, &City::latitude)
            .property(u"longitude"_s, &City::longitude)
            .property(u"prefectureCode"_s, &City::prefectureCode)
            .build();
    return schema;
}

} // namespace hv
