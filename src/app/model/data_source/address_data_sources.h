/*
 * Declares the address data sources and the providers that build them. Each source keeps nothing
 * but a shared pointer to the HTTP client, which its provider reads from dioProvider, so the
 * sources hold no results between calls. A caller keeps the updatedAt value and the page number
 * itself and passes them in each time. No source calls another, so the order in which the levels
 * are fetched is the caller's choice.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/api_adress_syncurl.h"
#include "model/entity/block1.h"
#include "model/entity/city.h"
#include "model/entity/prefecture.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "platform/http/cancellation_token.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

// The six small data sources of the address hierarchy, one per resource, all GETs under the REST base.

namespace hv {

class PrefecturesDataSource final
{
public:
    explicit PrefecturesDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

    // Both arguments may be nullopt: no time leaves the filter out, and no token means the request
    // cannot be cancelled through one.
    QCoro::Task<ApiPrefectures> fetchPrefecturesDiff(std::optional<QString> updatedAt,
                                                     std::optional<CancellationToken> cancelToken);

private:
    std::shared_ptr<HttpClient> _client;
};

class CitiesDataSource final
{
public:
    explicit CitiesDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

    QCoro::Task<ApiCities> fetchCitiesDiff(std::optional<QString> updatedAt,
                                           std::optional<CancellationToken> cancelToken);

private:
    std::shared_ptr<HttpClient> _client;
};

// Offers two ways to read the same level: the changes since a time in one reply, or the full list
// page by page. The two decode to different types, so their results are not interchangeable.
class Town1sDataSource final
{
public:
    explicit Town1sDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

    QCoro::Task<ApiTown1Diff> fetchTownsDiff(std::optional<QString> updatedAt);
    // Fetches one page per call and does not go on to the next; page and limit are sent as given,
    // with no range check here.
    QCoro::Task<ApiTown1> fetchTowns(qint64 page, qint64 limit);

private:
    std::shared_ptr<HttpClient> _client;
};

class Town2sDataSource final
{
public:
    explicit Town2sDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

    QCoro::Task<ApiTown2Diff> fetchTownsDiff(std::optional<QString> updatedAt);
    QCoro::Task<ApiTown2> fetchTowns(qint64 page, qint64 limit);

private:
    std::shared_ptr<HttpClient> _client;
};

// Has no full-list call, unlike the town sources: blocks come only as paged changes.
class Block1sDataSource final
{
public:
    explicit Block1sDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

    // Query in the order updatedAt, page, limit.
    QCoro::Task<ApiBlock1Diff> fetchBlock1sDiff(std::optional<QString> updatedAt, qint64 page, qint64 limit);

private:
    std::shared_ptr<HttpClient> _client;
};

// The download addresses of the address-block archive.
class AddressSyncurlDataSource final
{
public:
    explicit AddressSyncurlDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

    // Yields the decoded addresses only; downloading the archive is left to the caller.
    QCoro::Task<ApiAdressSyncurl> fetch();

private:
    std::shared_ptr<HttpClient> _client;
};

// The lambdas capture nothing, which lets the providers be constexpr; being inline, each is one
// object shared by all sources that include this header.
inline constexpr Provider<std::shared_ptr<PrefecturesDataSource>> prefecturesDataSourceProvider{
    [](Ref ref) { return std::make_shared<PrefecturesDataSource>(ref.read(dioProvider)); }};
inline constexpr Provider<std::shared_ptr<CitiesDataSource>> citiesDataSourceProvider{
    [](Ref ref) { return std::make_shared<CitiesDataSource>(ref.read(dioProvider)); }};
inline constexpr Provider<std::shared_ptr<Town1sDataSource>> town1sDataSourceProvider{
    [](Ref ref) { return std::make_shared<Town1sDataSource>(ref.read(dioProvider)); }};
inline constexpr Provider<std::shared_ptr<Town2sDataSource>> town2sDataSourceProvider{
    [](Ref ref) { return std::make_shared<Town2sDataSource>(ref.read(dioProvider)); }};
inline constexpr Provider<std::shared_ptr<Block1sDataSource>> block1sDataSourceProvider{
    [](Ref ref) { return std::make_shared<Block1sDataSource>(ref.read(dioProvider)); }};
inline constexpr Provider<std::shared_ptr<AddressSyncurlDataSource>> addressSyncurlDataSourceProvider{
    [](Ref ref) { return std::make_shared<AddressSyncurlDataSource>(ref.read(dioProvider)); }};

} // namespace hv
