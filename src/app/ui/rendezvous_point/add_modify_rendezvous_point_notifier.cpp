/*
 * Sends the rendezvous-point form to the server, turns the outcome into the notifier's state, and
 * supplies lists the form offers. A save starts in didTapAddOrModifyButton, which gets the request
 * body from the form's notifier and hands it to the add or the modify call; both let request await
 * the reply. The free functions at the end back the providers declared in the header: one fetches
 * through a repository, the other two unwrap asynchronous values of database providers.
 */
#include "ui/rendezvous_point/add_modify_rendezvous_point_notifier.h"

#include <stdexcept>
#include <utility>

#include "common/util/log.h"
#include "model/local_db/local_read_providers.h"
#include "model/repository/fire_headquarters_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using AddModifyRpSaved = std::optional<std::shared_ptr<RendezvousPoint>>;

} // namespace

AddModifyRendezvousPointNotifier::AddModifyRendezvousPointNotifier(Ref ref)
    : RequestNotifier(State::data(std::nullopt)), _ref(std::move(ref))
{}

AddModifyRendezvousPointNotifier::~AddModifyRendezvousPointNotifier() = default;

QCoro::Task<> AddModifyRendezvousPointNotifier::didTapAddOrModifyButton(QList<QString> photoFileIds,
                                                                        QList<QString> pdfFileIds,
                                                                        std::optional<qint64> rendezvousPointId)
{
    // Drops the previous outcome before anything can fail, so a repeated failure starts from this
    // state and not from the old one.
    setState(State());
    const EditingRendezvousPointNotifier &form = _ref.notifier(editingRendezvousPointProvider);
    std::optional<AddModifyRendezvousPointEntity> entity = form.body(std::move(photoFileIds), std::move(pdfFileIds));
    if (!entity) {
        // The button is enabled only with a base; a save without one sends nothing.
        setState(State().failed(std::make_exception_ptr(std::invalid_argument("no base chosen"))));
        co_return;
    }
    log.info(u"entity: "_s + toString(*entity));
    // The optional is tested, not its value, so an id of 0 still means modify. The id just picks
    // the call and is not passed on: what identifies the point must already be in the entity.
    if (rendezvousPointId) {
        co_await modifyRendezvousPoint(std::move(*entity));
    } else {
        co_await addRendezvousPoint(std::move(*entity));
    }
}

QCoro::Task<> AddModifyRendezvousPointNotifier::addRendezvousPoint(AddModifyRendezvousPointEntity entity)
{
    const std::shared_ptr<RendezvousPointRepository> repository = _ref.read(rendezvousPointRepositoryProvider);
    // Wrapping the reply in an optional keeps a saved point apart from the initial nullopt, which
    // means that nothing was saved yet.
    co_await request(repository, repository->addRendezvousPoint(std::move(entity)),
                     [](const std::shared_ptr<RendezvousPoint> &point) { return AddModifyRpSaved(point); });
}

QCoro::Task<> AddModifyRendezvousPointNotifier::modifyRendezvousPoint(AddModifyRendezvousPointEntity entity)
{
    const std::shared_ptr<RendezvousPointRepository> repository = _ref.read(rendezvousPointRepositoryProvider);
    co_await request(repository, repository->modifyRendezvousPoint(std::move(entity)),
                     [](const std::shared_ptr<RendezvousPoint> &point) { return AddModifyRpSaved(point); });
}

QCoro::Task<QList<QString>> add_modify_rendezvous_point_detail::fireHeadquartersOf(Ref ref, QString prefectureCode)
{
    const std::shared_ptr<FireHeadquartersRepository> repository = ref.read(fireHeadquartersRepositoryProvider);
    const Result<FireHeadquarters> result =
        co_await repository->fetchFireHeadquartersFromPrefecture(std::move(prefectureCode));
    // The failure becomes an ordinary value here, so the future completes with data and not with
    // an error.
    if (result.isFailure()) {
        log.debug(u"fire headquarters: "_s + toString(*result.exception()));
        co_return QList<QString>();
    }
    co_return result.value().fireHeadquartersList.list();
}

QList<std::shared_ptr<Prefecture>> add_modify_rendezvous_point_detail::readPrefectures(Ref ref)
{
    // Watching, not reading once, makes this provider recompute when the list arrives and replaces
    // the empty one given meanwhile.
    const AsyncValue<QList<std::shared_ptr<Prefecture>>> prefectures = ref.watch(prefecturesProvider);
    return prefectures.value().value_or(QList<std::shared_ptr<Prefecture>>());
}

std::optional<QList<std::shared_ptr<City>>> add_modify_rendezvous_point_detail::readCities(Ref ref,
                                                                                           QString prefectureCode)
{
    const AsyncValue<QList<std::shared_ptr<City>>> cities = ref.watch(citiesProvider(std::move(prefectureCode)));
    // Tested before the value is taken: an error without a value would otherwise give nullopt and
    // look like loading that does not end.
    if (cities.hasError()) {
        return QList<std::shared_ptr<City>>();
    }
    return cities.value();
}

} // namespace hv
