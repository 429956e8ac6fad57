/*
 * Describes how prefectures are stored, with an id worked out from the code text and not taken
 * from an id field.
 */
#include "model/entity/prefecture.h"

#include "common/util/number_text.h"

using namespace Qt::StringLiterals;

namespace hv {

const Schema<Prefecture> &prefectureSchema()
{
    static const Schema<Prefecture> schema = SchemaBuilder<Prefecture>::collection(u"Prefecture"_s, 5751028188699119436)
                                                 .idFromCodeElseAuto([](const Prefecture &prefecture) {
                                                     // Codes that read as the same number share one id,
                                                     // so "01" and "1" would replace each other. The text
                                                     // stays a property because the id 1 cannot give back
                                                     // the leading zero.
                                                     return parseDecimalInt64(prefecture.prefectureCode);
                                                 })
                                                 .property(u"prefectureCode"_s, &Prefecture::prefectureCode)
                                                 .property(u"prefectureName"_s, &Prefecture::prefectureName)
                                                 .build();
    return schema;
}

} // namespace hv
