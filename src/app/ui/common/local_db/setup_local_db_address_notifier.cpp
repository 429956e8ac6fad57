#include "ui/common/local_db/setup_local_db_steps_notifier.h"

namespace hv::setup_steps {

namespace {

template <class Reply>
const Reply &pageOrThrow(const Result<Reply> &result)
{
    if (result.isFailure()) {
        throw LocalDbStepError(result.exception()->message());
    }
    return result.value();
}

// Pages 1, 2, ... until a page without nextPage, one transaction per page; no further page once cancelled. A
// row whose code the store refuses is skipped, as the update does.
template <class Page, class R>
QCoro::Task<> putPages(RunPtr run, std::function<QCoro::Task<Result<Page>>(qint64)> fetchPage,
                       ConstList<std::shared_ptr<R>> Page::*records, const Schema<R> *schema)
{
    for (qint64 page = 1;; ++page) {
        Result<Page> fetched = co_await fetchPage(page);
        // A page of thousands of towns is let go on a worker, however this ends.
        const ReleasedOnWorker<Result<Page>> result(std::move(fetched));
        const Page &reply = pageOrThrow(*result);
        QList<std::shared_ptr<R>> rows = AddressUpdate::storableTowns((reply.*records).list());
        co_await run->database->write(&putRecords<R>, schema, std::move(rows));
        if (!reply.nextPage.has_value() || run->cancelled()) {
            co_return;
        }
    }
}

} // namespace

QCoro::Task<> fetchAddress(RunPtr run)
{
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::shared_ptr<PrefecturesRepository> prefectures = run->scope().read(prefecturesRepositoryProvider);
    const Result<ApiPrefectures> prefectureReply = co_await prefectures->fetchPrefecturesDiff(kWholeList, token);
    co_await putWholeList(run, prefectureReply, &ApiPrefectures::prefectures, &prefectureSchema(),
                          PreferenceKey::kPrefectureUpdatedAt);

    const std::shared_ptr<CitiesRepository> cities = run->scope().read(citiesRepositoryProvider);
    const Result<ApiCities> cityReply = co_await cities->fetchCitiesDiff(kWholeList, token);
    co_await putWholeList(run, cityReply, &ApiCities::cities, &citySchema(), PreferenceKey::kCityUpdatedAt);

    // The first town1 page goes out even after a cancel; town2 paging then never starts.
    const std::shared_ptr<Town1sRepository> town1s = run->scope().read(town1sRepositoryProvider);
    const std::function<QCoro::Task<Result<ApiTown1>>(qint64)> town1Page = [town1s](qint64 page) {
        return town1s->fetchTown1s(page);
    };
    co_await putPages(run, town1Page, &ApiTown1::town1s, &town1Schema());
    if (!run->cancelled()) {
        const std::shared_ptr<Town2sRepository> town2s = run->scope().read(town2sRepositoryProvider);
        const std::function<QCoro::Task<Result<ApiTown2>>(qint64)> town2Page = [town2s](qint64 page) {
            return town2s->fetchTown2s(page);
        };
        co_await putPages(run, town2Page, &ApiTown2::town2s, &town2Schema());
    }

    const std::shared_ptr<const std::atomic_bool> cancelled = run->isCancelled;
    const Block1FetchOutcome blocks = co_await fetchBlock1s(run->scope(), run->database, run->cancelToken, cancelled);
    if (blocks == Block1FetchOutcome::noUrl) {
        run->raise(&SetupLocalDbState::hasError);
    }
    run->raise(&SetupLocalDbState::didSetupAddress);
}

} // namespace hv::setup_steps
