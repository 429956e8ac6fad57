/*
 * Describes two embedded record types to the object store by tying stored property names to
 * members. Each schema is built on the first call, and later calls return the same instance.
 */
#include "model/entity/embedded_schemas.h"

using namespace Qt::StringLiterals;

namespace hv {

const Schema<DegMinSec> &degMinSecSchema()
{
    // hashCode has no member behind it: it is computed from the whole value, with seed 0 so that
    // Qt's per-process random seed does not enter it.
    static const Schema<DegMinSec> schema =
        SchemaBuilder<DegMinSec>::embedded(u"DegMinSec"_s, -3935336355216921542)
            .property(u"degree"_s, &DegMinSec::degree)
            .computed(u"hashCode"_s, [](const DegMinSec &value) { return static_cast<qint64>(qHash(value, 0)); })
            .property(u"minute"_s, &DegMinSec::minute)
            .property(u"second"_s, &DegMinSec::second)
            .build();
    return schema;
}

const Schema<FileDetail> &fileDetailSchema()
{
    static const Schema<FileDetail> schema = SchemaBuilder<FileDetail>::embedded(u"FileDetail"_s, 9170121816316965264)
                                                 .property(u"fileId"_s, &FileDetail::fileId)
                                                 .property(u"fileName"_s, &FileDetail::fileName)
                                                 .property(u"url"_s, &FileDetail::url)
                                                 .build();
    return schema;
}

} // namespace hv
