/*
 * Holds the export dialog's choices and carries an export from the paged fetch to the finished
 * file. exportCsv takes the choices as they stand, starts the fetch on the shared export notifier
 * and hands the fetched points to write, which builds a job on the UI thread and runs it on a
 * worker. Progress reaches the watchers through the state, which update replaces as a whole. Since
 * fetch and file both finish later, _run and the job's cancel flag decide whether a result still
 * counts.
 */
#include "ui/rendezvous_point/export_rendezvous_point_page_state_notifier.h"

#include <exception>
#include <utility>

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/constant/user_role.h"
#include "common/util/log.h"
#include "model/repository/rendezvous_point_csv_export.h"
#include "state/detach.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/common/provider/location_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Only -1 stands for every group or every base.
std::optional<qint64> rangeId(qint64 id)
{
    return id == -1 ? std::nullopt : std::optional<qint64>(id);
}

ExportRendezvousPointValue exportRpPageStateInitialValue()
{
    ExportRendezvousPointValue value;
    value._locationGroup = std::make_shared<const LocationGroup>();
    value._location = blankLocation();
    // One tick per table column, indexed by the key's numeric value; isTicked and setTicked check
    // the bounds before they index.
    value.ticked = QList<bool>(exportCsvColumns().size(), true);
    return value;
}

// What the worker hands back: the path when writeCsv returned, the error when it threw. write
// takes a missing path for a failed export.
struct WrittenCsv final {
    std::optional<QString> path;
    std::exception_ptr error;
};

// On a worker thread: the error travels back to be logged on the UI thread.
WrittenCsv writeOffThread(const CsvExportJob &job)
{
    try {
        return {writeCsv(job), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

} // namespace

bool ExportRendezvousPointValue::isTicked(ExportCSVKey key) const
{
    // A key whose position lies outside the list reads as unticked instead of indexing past its
    // end.
    const auto at = static_cast<qsizetype>(key);
    return at >= 0 && at < ticked.size() && ticked.at(at);
}

QList<ExportCSVKey> ExportRendezvousPointValue::tickedKeys() const
{
    QList<ExportCSVKey> keys;
    // Walking the table rather than the ticks gives the keys their table order, whatever order the
    // boxes were ticked in.
    for (const ExportCSVColumn &column : exportCsvColumns()) {
        if (isTicked(column.key)) {
            keys << column.key;
        }
    }
    return keys;
}

ExportRendezvousPointPageState::ExportRendezvousPointPageState(Ref ref)
    : Notifier(exportRpPageStateInitialValue()), _ref(std::move(ref))
{
    // The user and the group list can arrive in either order: this listener and setUser both try,
    // and applyInitialGroup does nothing until both are there.
    _ref.listen(locationGroupNotifierProvider, [this](const auto &, const auto &) { applyInitialGroup(); });
}

ExportRendezvousPointPageState::~ExportRendezvousPointPageState() = default;

// Changes a copy and publishes it, so watchers see several fields change at once. The change has
// run by the time this returns, which lets callers capture their arguments by reference.
void ExportRendezvousPointPageState::update(const std::function<void(ExportRendezvousPointValue &)> &change)
{
    ExportRendezvousPointValue next = state();
    change(next);
    setState(std::move(next));
}

void ExportRendezvousPointPageState::setUser(std::shared_ptr<const User> user)
{
    _user = std::move(user);
    applyInitialGroup();
}

void ExportRendezvousPointPageState::applyInitialGroup()
{
    const auto groups = _ref.read(locationGroupNotifierProvider);
    if (!_user || groups.isLoading() || groups.hasError() || !groups.hasValue()) {
        return;
    }
    // Null once a named group is chosen, so a later reload of the list leaves the pick alone.
    if (const std::shared_ptr<const LocationGroup> initial = initialLocationGroup(*groups.value())) {
        update([&initial](ExportRendezvousPointValue &value) { value._locationGroup = initial; });
    }
}

void ExportRendezvousPointPageState::chooseLocationGroup(std::shared_ptr<const LocationGroup> group)
{
    if (!isDataAdmin()) {
        return;
    }
    // Read first, because the update below moves the group away.
    const bool everyGroup = group->locationGroupId < 0;
    update([&group](ExportRendezvousPointValue &value) {
        value._locationGroup = std::move(group);
        // The base chosen before may not belong to the new group.
        value._location = blankLocation();
    });
    if (everyGroup) {
        detach(_ref.notifier(locationNotifierProvider).fetchLocations());
    }
}

void ExportRendezvousPointPageState::chooseLocation(std::shared_ptr<const Location> location)
{
    update([&location](ExportRendezvousPointValue &value) { value._location = std::move(location); });
}

void ExportRendezvousPointPageState::setOutputCsvForInput(bool forInput)
{
    update([forInput](ExportRendezvousPointValue &value) { value._isOutputCsvForInput = forInput; });
}

void ExportRendezvousPointPageState::setTicked(ExportCSVKey key, bool ticked)
{
    const auto at = static_cast<qsizetype>(key);
    if (at < 0 || at >= state().ticked.size()) {
        return;
    }
    update([at, ticked](ExportRendezvousPointValue &value) { value.ticked[at] = ticked; });
}

std::shared_ptr<const Location> ExportRendezvousPointPageState::defaultLocation() const
{
    return _user ? _user->location() : nullptr;
}

void ExportRendezvousPointPageState::exportCsv()
{
    ++_run;
    update([](ExportRendezvousPointValue &value) {
        value.isFetching = true;
        value.outcome = ExportOutcome::running;
    });
    const ExportRendezvousPointValue &value = state();
    const QList<ExportCSVKey> keys = _ref.read(_exportKeysProvider);
    const bool forInput = value._isOutputCsvForInput;
    // A chosen id of -1 becomes nullopt, whereas 0, the id before any choice, is passed on as 0.
    const std::optional<qint64> groupId = rangeId(value._locationGroup->locationGroupId);
    const std::optional<qint64> baseId = rangeId(value._location->locationId);
    // Measured from the user's own base whatever base the range names; the administrators have none.
    const UserRole role = _user ? _user->authority() : UserRole::general;
    // Without a user the role falls back to general, but defaultLocation is then null too, so
    // there is no origin either way.
    const std::shared_ptr<const Location> origin =
        role == UserRole::general || role == UserRole::cs ? defaultLocation() : nullptr;
    log.info(u"RP一括出力: group %1, base %2"_s.arg(groupId ? QString::number(*groupId) : u"-"_s,
                                                    baseId ? QString::number(*baseId) : u"-"_s));
    // The export notifier outlives the dialog, so its callbacks may come when this object is gone
    // and must test the pointer first.
    const QPointer<ExportRendezvousPointPageState> self(this);
    _ref.notifier(exportRendezvousPointNotifierProvider)
        .cancelableFetchExportRendezvousPoints(
            groupId, baseId,
            [self, keys, origin, forInput](ExportPoints points) {
                if (self) {
                    detach(self->write(std::move(points), keys, origin, forInput));
                }
            },
            [self](const ApiFailure &) {
                if (self) {
                    self->update([](ExportRendezvousPointValue &next) { next.outcome = ExportOutcome::pageFailed; });
                }
            });
}

// Stops whichever stage is running: the flag reaches a file being written, the notifier call the
// page fetch. Raising _run also outdates a write that is still waiting for its worker.
void ExportRendezvousPointPageState::cancelExport()
{
    ++_run;
    if (_writing) {
        *_writing = true;
    }
    _ref.notifier(exportRendezvousPointNotifierProvider).cancelFetchExportRendezvousPoints();
    update([](ExportRendezvousPointValue &value) { value.outcome = ExportOutcome::none; });
}

QCoro::Task<> ExportRendezvousPointPageState::write(ExportPoints points, QList<ExportCSVKey> keys,
                                                    std::shared_ptr<const Location> location, bool forInput)
{
    // Kept in the coroutine's frame for use after the co_await, when this object may be gone.
    const QPointer<ExportRendezvousPointPageState> self(this);
    const Ref ref = _ref;
    const quint64 run = _run;
    const qsizetype count = points.size();
    CsvExportJob job;
    try {
        // Built before the worker starts, as it reads the provider container; an exception here
        // ends the export with no file begun.
        job = csvExportJob(_ref.container(), points, keys, location.get(), forInput);
    } catch (const std::exception &error) {
        log.error(error);
        update([](ExportRendezvousPointValue &value) { value.outcome = ExportOutcome::fileFailed; });
        co_return;
    }
    // Taken before the job is moved to the worker, so that cancelExport and the check after the
    // wait share the job's own flag.
    const std::shared_ptr<std::atomic<bool>> cancelled = job.cancelled;
    _writing = cancelled;
    QFuture<WrittenCsv> writing = QtConcurrent::run(&writeOffThread, std::move(job));
    const WrittenCsv written = co_await writing;
    // Tested before self, since the leftover file must go even when the dialog has closed
    // meanwhile.
    if (*cancelled) {
        // A cancel that came after the last check: the file it wrote goes too.
        if (written.path && !written.path->isEmpty()) {
            QFile::remove(*written.path);
        }
        co_return;
    }
    // self comes first because _run is a member. If this write began as run 1 and a new export has
    // made _run 2, it publishes nothing.
    if (!self || !ref.mounted() || run != _run) {
        co_return;
    }
    if (!written.path) {
        log.error(written.error);
        update([](ExportRendezvousPointValue &value) { value.outcome = ExportOutcome::fileFailed; });
        co_return;
    }
    log.info(u"RP一括出力: %1件 %2"_s.arg(count).arg(*written.path));
    update([](ExportRendezvousPointValue &value) {
        value.isFetching = false;
        value.outcome = ExportOutcome::written;
    });
}

} // namespace hv
