/*
 * Ties Town1 to the object store: a schema that maps its members to stored properties, and a
 * filter that finds the town1s of one city. The two meet in the property name "cityCode", which
 * the schema stores and indexes and the filter compares as text, so a rename has to reach both.
 */
#include "model/entity/town1.h"

#include "common/util/address_code.h"

using namespace Qt::StringLiterals;

namespace hv {

Filter Town1::cityCodeEqualTo(QString code)
{
    return Filter::eq(u"cityCode"_s, std::move(code));
}

const Schema<Town1> &town1Schema()
{
    // Built on the first call and then shared; initialising a static local is thread-safe.
    // isValidLatitudeLongitude is stored as a value computed from the two coordinates.
    static const Schema<Town1> schema = SchemaBuilder<Town1>::collection(u"Town1"_s, -7418051665148649839)
                                            .idFromCode([](const Town1 &town) { return addressCodeId(town.town1Code); })
                                            .property(u"cityCode"_s, &Town1::cityCode)
                                            .computed(u"isValidLatitudeLongitude"_s, &Town1::isValidLatitudeLongitude)
                                            .property(u"latitude"_s, &Town1::latitude)
                                            .property(u"longitude"_s, &Town1::longitude)
                                            .property(u"town1Code"_s, &Town1::town1Code)
                                            .property(u"town1Name"_s, &Town1::town1Name)
                                            .property(u"town1NameRuby"_s, &Town1::town1NameRuby)
                                            .index(u"cityCode"_s, 8629940939212169001)
                                            .build();
    return schema;
}

} // namespace hv
