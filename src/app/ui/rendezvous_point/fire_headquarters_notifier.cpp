/*
 * Loads the fire headquarters of one base into an async state, which goes to loading at once and
 * to the list or the error when the repository answers.
 */
#include "ui/rendezvous_point/fire_headquarters_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "model/repository/fire_headquarters_repository.h"
#include "state/server_answer.h"

using namespace Qt::StringLiterals;

namespace hv {

using State = AsyncValue<std::optional<FireHeadquarters>>;

FireHeadquartersNotifier::FireHeadquartersNotifier(Ref ref) : Notifier(State::data(std::nullopt)), _ref(std::move(ref))
{}

FireHeadquartersNotifier::~FireHeadquartersNotifier() = default;

QCoro::Task<> FireHeadquartersNotifier::fetchFireHeadquarters(qint64 locationId)
{
    const QPointer<FireHeadquartersNotifier> self(this);
    const quint64 generation = ++_generation;
    log.debug(u"locationId"_s);
    setState(State());
    const std::shared_ptr<FireHeadquartersRepository> repository = _ref.read(fireHeadquartersRepositoryProvider);
    QCoro::Task<Result<FireHeadquarters>> call = repository->fetchFireHeadquartersFromLocation(locationId);
    const ServerAnswer<FireHeadquarters> answer = co_await answerOf(std::move(call));
    // self is tested first because _generation is a member. With loads 1 and 2 under way, the
    // answer to load 1 finds _generation at 2 and is dropped, even if it comes last.
    if (self && generation == _generation) {
        setState(answer.reply() ? State::data(*answer.reply()) : State().failed(answer.error()));
    }
}

} // namespace hv
