#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace hv::dev {

// A change-list reply of generated rendezvous points: every one of the record's 33 keys, Japanese texts,
// zero to three files of each kind, about 1 to 1.5 KB a record. The same seed gives the same bytes.
// File URLs point below fileOrigin.
// A coordinate in degrees as the JSON degree/minute/second object, the second to two decimals.
[[nodiscard]] QJsonObject dmsJson(double value);

[[nodiscard]] QByteArray generateRendezvousPointsDiff(int count, quint32 seed, const QString &fileOrigin);

} // namespace hv::dev
