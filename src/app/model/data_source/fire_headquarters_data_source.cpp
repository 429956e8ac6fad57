/*
 * Asks two different endpoints for the same FireHeadquarters record, one by a base's id and one by
 * a prefecture code, each with a single query parameter.
 */
#include "model/data_source/fire_headquarters_data_source.h"

using namespace Qt::StringLiterals;

namespace hv {

FireHeadquartersDataSource::FireHeadquartersDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client))
{}

QCoro::Task<FireHeadquarters> FireHeadquartersDataSource::fetchFireHeadquartersFromLocation(qint64 locationId)
{
    return _client->fetch<FireHeadquarters>({.path = u"/v1/rendezvous-points/fireheadquarters"_s,
                                             .query = OrderedParams().add(u"locationId"_s, locationId)});
}

// The code stays text throughout: as a number, "01" would go out as 1.
QCoro::Task<FireHeadquarters> FireHeadquartersDataSource::fetchFireHeadquartersFromPrefecture(QString prefectureCode)
{
    return _client->fetch<FireHeadquarters>(
        {.path = u"/v1/fireheadquarters"_s, .query = OrderedParams().add(u"prefectureCode"_s, prefectureCode)});
}

} // namespace hv
