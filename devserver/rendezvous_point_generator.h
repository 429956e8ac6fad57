#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace hv::dev {

// A city the generated points lie in: the service knows it even where the demo address data has no record.
struct GeneratedCity {
    QString prefectureCode;
    QString cityCode;
    QString cityName;
};
[[nodiscard]] QList<GeneratedCity> generatedCities();

// A coordinate in degrees as the JSON degree/minute/second object, the second to two decimals.
[[nodiscard]] QJsonObject dmsJson(double value);

// A change-list reply of generated rendezvous points: every one of the record's 33 keys, Japanese texts,
// zero to three photos and reference files in all, about 1 to 1.5 KB a record. The same seed gives the same
// bytes. File URLs point below fileOrigin. maxFiles cuts each point's files to at most that many (0: none)
// and leaves every other field as it is.
[[nodiscard]] QByteArray generateRendezvousPointsDiff(int count, quint32 seed, const QString &fileOrigin,
                                                      int maxFiles = 3);

} // namespace hv::dev
