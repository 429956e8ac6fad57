/*
 * Fetches the address hierarchy, turning each call into one GET that the shared client sends and
 * decodes. Two helpers build the queries: one for changes since a given time, one for a page of a
 * full list. Replies that need limits of their own name them in the request; the others leave that
 * field at its default.
 */
#include "model/data_source/address_data_sources.h"

#include "model/data_source/reply_kinds.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Without a time the query is empty, so the request carries no updatedAt at all.
OrderedParams changedSince(const std::optional<QString> &updatedAt)
{
    return OrderedParams().addOptional(u"updatedAt"_s, updatedAt);
}

OrderedParams pageOf(qint64 page, qint64 limit)
{
    return OrderedParams().add(u"page"_s, page).add(u"limit"_s, limit);
}

} // namespace

QCoro::Task<ApiPrefectures> PrefecturesDataSource::fetchPrefecturesDiff(std::optional<QString> updatedAt,
                                                                        std::optional<CancellationToken> cancelToken)
{
    // The token is moved into the request, so the caller must keep its own copy to cancel with;
    // nullopt sends the request without one.
    return _client->fetch<ApiPrefectures>(
        {.path = u"/v1/prefectures/diff"_s, .query = changedSince(updatedAt), .cancelToken = std::move(cancelToken)});
}

QCoro::Task<ApiCities> CitiesDataSource::fetchCitiesDiff(std::optional<QString> updatedAt,
                                                         std::optional<CancellationToken> cancelToken)
{
    return _client->fetch<ApiCities>(
        {.path = u"/v1/cities/diff"_s, .query = changedSince(updatedAt), .cancelToken = std::move(cancelToken)});
}

QCoro::Task<ApiTown1Diff> Town1sDataSource::fetchTownsDiff(std::optional<QString> updatedAt)
{
    // The town changes come in one reply, not in pages, so the request sets its own reply limits.
    return _client->fetch<ApiTown1Diff>(
        {.path = u"/v1/town1s/diff"_s, .query = changedSince(updatedAt), .replyLimits = kTownDiffReplyLimits});
}

QCoro::Task<ApiTown1> Town1sDataSource::fetchTowns(qint64 page, qint64 limit)
{
    return _client->fetch<ApiTown1>({.path = u"/v1/town1s"_s, .query = pageOf(page, limit)});
}

QCoro::Task<ApiTown2Diff> Town2sDataSource::fetchTownsDiff(std::optional<QString> updatedAt)
{
    return _client->fetch<ApiTown2Diff>(
        {.path = u"/v1/town2s/diff"_s, .query = changedSince(updatedAt), .replyLimits = kTownDiffReplyLimits});
}

QCoro::Task<ApiTown2> Town2sDataSource::fetchTowns(qint64 page, qint64 limit)
{
    return _client->fetch<ApiTown2>({.path = u"/v1/town2s"_s, .query = pageOf(page, limit)});
}

QCoro::Task<ApiBlock1Diff> Block1sDataSource::fetchBlock1sDiff(std::optional<QString> updatedAt, qint64 page,
                                                               qint64 limit)
{
    // Changes to blocks are paged, unlike those to towns, so page and limit are appended to the
    // updatedAt query: for page 2 and limit 500 without a time it is page=2, limit=500. The limits
    // set here apply to a single page.
    return _client->fetch<ApiBlock1Diff>({.path = u"/v2/block1s/diff"_s,
                                          .query = changedSince(updatedAt).add(u"page"_s, page).add(u"limit"_s, limit),
                                          .replyLimits = kBlockPageReplyLimits});
}

QCoro::Task<ApiAdressSyncurl> AddressSyncurlDataSource::fetch()
{
    return _client->fetch<ApiAdressSyncurl>({.path = u"/v1/address/sync-url"_s});
}

} // namespace hv
