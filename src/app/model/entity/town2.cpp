/*
 * Describes Town2 to the object store and gives the filter that finds the town2s below one town1.
 * The filter names the property "town1Code" as plain text, and the schema stores and indexes it
 * under the same text, so the compiler will not notice when the two drift apart.
 */
#include "model/entity/town2.h"

#include "common/util/address_code.h"

using namespace Qt::StringLiterals;

namespace hv {

Filter Town2::town1CodeEqualTo(QString code)
{
    return Filter::eq(u"town1Code"_s, std::move(code));
}

const Schema<Town2> &town2Schema()
{
    // One schema object serves every caller: the first call builds it and the returned reference
    // stays valid until the program's static objects are destroyed.
    static const Schema<Town2> schema = SchemaBuilder<Town2>::collection(u"Town2"_s, 5588034033401164218)
                                            .idFromCode([](const Town2 &town) { return addressCodeId(town.town2Code); })
                                            .computed(u"isValidLatitudeLongitude"_s, &Town2::isValidLatitudeLongitude)
                                            .property(u"latitude"_s, &Town2::latitude)
                                            .property(u"longitude"_s, &Town2::longitude)
                                            .property(u"town1Code"_s, &Town2::town1Code)
                                            .property(u"town2Code"_s, &Town2::town2Code)
                                            .property(u"town2Name"_s, &Town2::town2Name)
                                            .property(u"town2NameRuby"_s, &Town2::town2NameRuby)
                                            .index(u"town1Code"_s, 3071749051297857143)
                                            .build();
    return schema;
}

} // namespace hv
