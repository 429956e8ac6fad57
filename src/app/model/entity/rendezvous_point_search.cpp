/*
 * Builds a multi-line debugging text of a search, sending each optional criterion through its
 * field codec, which receives the optional itself and so also settles the text for a missing
 * value.
 */
#include "model/entity/rendezvous_point_search.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

template <typename T>
QString orNull(const std::optional<T> &value)
{
    QString text;
    FieldCodec<std::optional<T>>::appendText(text, value);
    return text;
}

} // namespace

QString RendezvousPointSearch::debugToString() const
{
    // All eight strings go into one arg call, so a "%2" inside a value is not replaced in turn.
    return u"    page: %1, \n"
           u"    locationGroupId: %2,\n"
           u"    locationId: %3,\n"
           u"    gpsNumber: %4,\n"
           u"    fireHeadquarters: %5, \n"
           u"    rendezvousPointName: %6, \n"
           u"    addredd: %7, \n"
           u"    rendezvousPointStatus: %8,\n"
           u"    "_s.arg(QString::number(page), orNull(locationGroupId), orNull(locationId), orNull(gpsNumber),
                         orNull(fireHeadquarters), orNull(rendezvousPointName), orNull(address),
                         orNull(rendezvousPointStatus));
}

} // namespace hv
