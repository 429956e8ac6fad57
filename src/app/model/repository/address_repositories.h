/*
 * Declares one interface, one implementation and one provider for each address level, plus a set
 * for the archive's download addresses. They share no state: an implementation holds just its own
 * data source. Prefectures and cities are fetched as a change list in one request that can be
 * given a cancellation token. The two town levels offer a change list and a separate paged
 * listing, and blocks combine both in a paged change list.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/address_data_sources.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

// The repositories of the address hierarchy. They only fetch: storing the records, keeping the change
// times and the block page, and deciding when to stop paging belong to the callers.

namespace hv {

// Reads prefecture changes. The reply is returned whole, so the caller takes both the records and
// any change time from it.
class PrefecturesRepository
{
public:
    virtual ~PrefecturesRepository() = default;
    // Both arguments may be left out, and the data source then receives empty optionals. The
    // implementation repeats these defaults because a default argument is chosen by the static
    // type of the call.
    virtual QCoro::Task<Result<ApiPrefectures>>
    fetchPrefecturesDiff(std::optional<QString> updatedAt = std::nullopt,
                         std::optional<CancellationToken> cancelToken = std::nullopt) = 0;

protected:
    // The deleted copy and move constructors suppress the implicit default constructor, so derived
    // classes need this one.
    PrefecturesRepository() = default;
    Q_DISABLE_COPY_MOVE(PrefecturesRepository)
};

class PrefecturesRepositoryImpl final : public PrefecturesRepository
{
public:
    explicit PrefecturesRepositoryImpl(Ref ref) : _dataSource(std::move(ref), prefecturesDataSourceProvider) {}
    QCoro::Task<Result<ApiPrefectures>>
    fetchPrefecturesDiff(std::optional<QString> updatedAt = std::nullopt,
                         std::optional<CancellationToken> cancelToken = std::nullopt) override;

private:
    LazyDataSource<PrefecturesDataSource> _dataSource;
};

// The counterpart of PrefecturesRepository for cities, with the same optional change time and
// cancellation token.
class CitiesRepository
{
public:
    virtual ~CitiesRepository() = default;
    virtual QCoro::Task<Result<ApiCities>>
    fetchCitiesDiff(std::optional<QString> updatedAt = std::nullopt,
                    std::optional<CancellationToken> cancelToken = std::nullopt) = 0;

protected:
    CitiesRepository() = default;
    Q_DISABLE_COPY_MOVE(CitiesRepository)
};

class CitiesRepositoryImpl final : public CitiesRepository
{
public:
    explicit CitiesRepositoryImpl(Ref ref) : _dataSource(std::move(ref), citiesDataSourceProvider) {}
    QCoro::Task<Result<ApiCities>>
    fetchCitiesDiff(std::optional<QString> updatedAt = std::nullopt,
                    std::optional<CancellationToken> cancelToken = std::nullopt) override;

private:
    LazyDataSource<CitiesDataSource> _dataSource;
};

// Offers two ways to read the first town level: by change time, or page by page through the
// listing.
class Town1sRepository
{
public:
    // Records asked for per page. A listing of 25,000 records spans three pages, the last holding
    // 5,000. Code that detects the end by a short page depends on this same value.
    static constexpr qint64 kPageSize = 10000;

    virtual ~Town1sRepository() = default;
    // The change time has no default here, so a caller without one must pass std::nullopt
    // explicitly. There is no page argument, and the reply type differs from that of the listing.
    virtual QCoro::Task<Result<ApiTown1Diff>> fetchTown1sDiff(std::optional<QString> updatedAt) = 0;
    // Returns a single page. A caller that wants the full listing has to repeat the call with
    // further page numbers.
    virtual QCoro::Task<Result<ApiTown1>> fetchTown1s(qint64 page) = 0;

protected:
    Town1sRepository() = default;
    Q_DISABLE_COPY_MOVE(Town1sRepository)
};

class Town1sRepositoryImpl final : public Town1sRepository
{
public:
    explicit Town1sRepositoryImpl(Ref ref) : _dataSource(std::move(ref), town1sDataSourceProvider) {}
    QCoro::Task<Result<ApiTown1Diff>> fetchTown1sDiff(std::optional<QString> updatedAt) override;
    QCoro::Task<Result<ApiTown1>> fetchTown1s(qint64 page) override;

private:
    LazyDataSource<Town1sDataSource> _dataSource;
};

// Has the shape of Town1sRepository but its own reply types and data source, so the two cannot be
// swapped by accident.
class Town2sRepository
{
public:
    // Separate from the first town level's constant. Changing one leaves the other as it is.
    static constexpr qint64 kPageSize = 10000;

    virtual ~Town2sRepository() = default;
    virtual QCoro::Task<Result<ApiTown2Diff>> fetchTown2sDiff(std::optional<QString> updatedAt) = 0;
    virtual QCoro::Task<Result<ApiTown2>> fetchTown2s(qint64 page) = 0;

protected:
    Town2sRepository() = default;
    Q_DISABLE_COPY_MOVE(Town2sRepository)
};

class Town2sRepositoryImpl final : public Town2sRepository
{
public:
    explicit Town2sRepositoryImpl(Ref ref) : _dataSource(std::move(ref), town2sDataSourceProvider) {}
    QCoro::Task<Result<ApiTown2Diff>> fetchTown2sDiff(std::optional<QString> updatedAt) override;
    QCoro::Task<Result<ApiTown2>> fetchTown2s(qint64 page) override;

private:
    LazyDataSource<Town2sDataSource> _dataSource;
};

// Blocks have no plain listing: the one method takes a page and a change time together.
class Block1sRepository
{
public:
    // Half the page size of the towns, so the same number of records takes twice as many requests:
    // 20,000 blocks need four pages, 20,000 towns two.
    static constexpr qint64 kPageSize = 5000;

    virtual ~Block1sRepository() = default;
    // The page comes first and is required. An empty change time is allowed but must be written
    // out.
    virtual QCoro::Task<Result<ApiBlock1Diff>> fetchBlock1sDiff(qint64 page, std::optional<QString> updatedAt) = 0;

protected:
    Block1sRepository() = default;
    Q_DISABLE_COPY_MOVE(Block1sRepository)
};

class Block1sRepositoryImpl final : public Block1sRepository
{
public:
    explicit Block1sRepositoryImpl(Ref ref) : _dataSource(std::move(ref), block1sDataSourceProvider) {}
    QCoro::Task<Result<ApiBlock1Diff>> fetchBlock1sDiff(qint64 page, std::optional<QString> updatedAt) override;

private:
    LazyDataSource<Block1sDataSource> _dataSource;
};

// Breaks from the Result convention of its neighbours: a caller tests the optional and cannot
// learn why it is empty.
class AddressSyncurlRepository
{
public:
    virtual ~AddressSyncurlRepository() = default;
    // The archive's download addresses, or none when the request or its decoding fails for any reason.
    virtual QCoro::Task<std::optional<ApiAdressSyncurl>> fetchSync() = 0;

protected:
    AddressSyncurlRepository() = default;
    Q_DISABLE_COPY_MOVE(AddressSyncurlRepository)
};

class AddressSyncurlRepositoryImpl final : public AddressSyncurlRepository
{
public:
    explicit AddressSyncurlRepositoryImpl(Ref ref) : _dataSource(std::move(ref), addressSyncurlDataSourceProvider) {}
    QCoro::Task<std::optional<ApiAdressSyncurl>> fetchSync() override;

private:
    LazyDataSource<AddressSyncurlDataSource> _dataSource;
};

// The providers below return interface pointers, so dependents never name an implementation. Being
// inline, each is a single object across the whole program rather than one per including source
// file.
inline constexpr Provider<std::shared_ptr<PrefecturesRepository>> prefecturesRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<PrefecturesRepository> { return std::make_shared<PrefecturesRepositoryImpl>(ref); }};
inline constexpr Provider<std::shared_ptr<CitiesRepository>> citiesRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<CitiesRepository> { return std::make_shared<CitiesRepositoryImpl>(ref); }};
inline constexpr Provider<std::shared_ptr<Town1sRepository>> town1sRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<Town1sRepository> { return std::make_shared<Town1sRepositoryImpl>(ref); }};
inline constexpr Provider<std::shared_ptr<Town2sRepository>> town2sRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<Town2sRepository> { return std::make_shared<Town2sRepositoryImpl>(ref); }};
inline constexpr Provider<std::shared_ptr<Block1sRepository>> block1sRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<Block1sRepository> { return std::make_shared<Block1sRepositoryImpl>(ref); }};
inline constexpr Provider<std::shared_ptr<AddressSyncurlRepository>> addressSyncurlRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<AddressSyncurlRepository> {
        return std::make_shared<AddressSyncurlRepositoryImpl>(ref);
    }};

} // namespace hv
