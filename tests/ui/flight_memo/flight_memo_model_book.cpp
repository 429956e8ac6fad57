#include <algorithm>

#include "common/constant/preference_key.h"
#include "flight_memo_fakes.h"
#include "flight_memo_model.h"
#include "state/shared_preference.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/flight_memos_notifier.h"

// The book of the model: what the crew meant to keep and to remove, another computer's writes, and what each
// request found and left on the server; the rules checked against it.

using namespace Qt::StringLiterals;

namespace hv::test {

using Request = FlightMemoModelServer::Request;

namespace memo_model {

bool isTracked(const QString &name)
{
    static const QString base = departureEntry().rendezvousPointName;
    return name == base ||
           (name.size() > 1 && (name.startsWith(u'C') || name.startsWith(u'O')) && name.at(1).isDigit());
}

QStringList namesOf(const ConstList<Destination> &entries)
{
    QStringList names;
    for (const Destination &entry : entries) {
        names.append(entry.rendezvousPointName);
    }
    return names;
}

QStringList trackedOf(const ConstList<Destination> &entries)
{
    QStringList names = namesOf(entries);
    names.removeIf([](const QString &name) { return !isTracked(name); });
    return names;
}

QStringList trackedOf(const std::optional<ApiFlightMemo> &memo)
{
    return memo ? trackedOf(memo->destinations) : QStringList();
}

QStringList without(QStringList names, const QStringList &removed)
{
    names.removeIf([&removed](const QString &name) { return removed.contains(name); });
    return names;
}

Destination crewEntry(int number)
{
    return {.rendezvousPointName = u"C%1"_s.arg(number),
            .latitude = 35.0 + number * 0.001,
            .longitude = 139.0 + number * 0.001};
}

Destination otherEntry(int number)
{
    return {.rendezvousPointName = u"O%1"_s.arg(number),
            .latitude = 36.0 + number * 0.001,
            .longitude = 140.0 + number * 0.001};
}

Destination departureEntry()
{
    const std::shared_ptr<Location> base = baseOne();
    return {.rendezvousPointName = *base->baseHospitalName, .latitude = *base->latitude, .longitude = *base->longitude};
}

QDate dayOf(const QDateTime &takeoff)
{
    return takeoff.toLocalTime().date();
}

QString listText(const QStringList &names)
{
    return u"["_s + names.join(u", "_s) + u"]"_s;
}

QString memoLabel(const std::optional<ApiFlightMemo> &memo)
{
    if (!memo) {
        return u"no memo"_s;
    }
    return u"memo %1 of %2 %3 remark \"%4\""_s.arg(
        memo->flightMemoId ? QString::number(*memo->flightMemoId) : u"(unsaved)"_s,
        dayOf(memo->takeoffDate).toString(Qt::ISODate), listText(namesOf(memo->destinations)), memo->remarks);
}

QString requestLabel(const FlightMemoModelServer::Request &request)
{
    const QString call = request.call == FlightMemoModelServer::Call::post    ? u"POST"_s
                         : request.call == FlightMemoModelServer::Call::patch ? u"PATCH"_s
                                                                              : u"GET"_s;
    return u"%1 #%2 of program %3 under %4"_s.arg(call)
        .arg(request.number)
        .arg(request.program)
        .arg(request.token.value_or(u"no session"_s));
}

qsizetype indexOf(const QString &raw, qsizetype first, qsizetype count)
{
    const qsizetype given = raw.toLongLong();
    if (given >= first && given < count) {
        return given;
    }
    return first + given % (count - first);
}

} // namespace memo_model

using namespace memo_model;

void FlightMemoModel::recordEdit(Edit::Kind kind, const QString &name, QDate day, int shownAfter)
{
    Edit edit;
    edit.kind = kind;
    edit.name = name;
    edit.day = day;
    edit.session = *_token;
    edit.notifier = _notifiers;
    edit.event = _event;
    edit.madeAt = ++_tick;
    edit.shownAfter = shownAfter;
    edit.pulledAt = _storePulledAt;
    _edits.append(edit);
}

void FlightMemoModel::dropUnsaved(int notifier)
{
    for (Edit &edit : _edits) {
        if (edit.state == Edit::State::unsaved && (notifier == 0 || edit.notifier == notifier)) {
            edit.state = Edit::State::dropped;
        }
    }
    for (Remark &remark : _remarks) {
        if (remark.state == Edit::State::unsaved && (notifier == 0 || remark.notifier == notifier)) {
            remark.state = Edit::State::dropped;
        }
    }
}

void FlightMemoModel::loseUnsent()
{
    // No program can send what it held when it ended: the saved edits the server does not show are lost.
    for (Edit &edit : _edits) {
        if (edit.state == Edit::State::saved && !reflected(edit)) {
            edit.state = Edit::State::lost;
            _givenUp.append((edit.kind == Edit::Kind::removal ? u"-"_s : u"+"_s) + edit.name);
        }
    }
    for (Remark &remark : _remarks) {
        const std::optional<FlightMemo> memo = _server->memoOf(remark.day);
        if (remark.state == Edit::State::saved && (!memo || memo->remarks != remark.text)) {
            remark.state = Edit::State::lost;
            _givenUp.append(remark.text);
        }
    }
}

void FlightMemoModel::giveUpSession(const QString &token)
{
    // The program drops what every chain of the session held: what the server does not show is given up.
    for (Edit &edit : _edits) {
        if (edit.session == token && edit.state == Edit::State::saved && !reflected(edit)) {
            edit.state = Edit::State::lost;
            _givenUp.append((edit.kind == Edit::Kind::removal ? u"-"_s : u"+"_s) + edit.name);
        }
    }
    for (Remark &remark : _remarks) {
        const std::optional<FlightMemo> memo = _server->memoOf(remark.day);
        if (remark.session == token && remark.state == Edit::State::saved && (!memo || memo->remarks != remark.text)) {
            remark.state = Edit::State::lost;
            _givenUp.append(remark.text);
        }
    }
}

bool FlightMemoModel::reflected(const Edit &edit) const
{
    if (edit.kind == Edit::Kind::placement) {
        return true;
    }
    const auto copies = static_cast<int>(viewOf(edit.day).count(edit.name));
    return edit.kind == Edit::Kind::addition ? copies >= edit.shownAfter : copies <= edit.shownAfter;
}

QString FlightMemoModel::otherAdd()
{
    std::optional<FlightMemo> memo = _server->memoOf(today());
    if (!memo || memo->destinations.size() >= kMaxFlightMemoEntries) {
        return u"no room"_s;
    }
    QList<Destination> entries = memo->destinations.list();
    entries.append(otherEntry(++_otherEntries));
    memo->destinations = entries;
    _server->put(*memo);
    otherChanged(_otherPuts, entries.constLast().rendezvousPointName);
    return u"+%1 on memo %2"_s.arg(entries.constLast().rendezvousPointName).arg(memo->flightMemoId);
}

QString FlightMemoModel::otherCopy(int raw)
{
    std::optional<FlightMemo> memo = _server->memoOf(today());
    if (!memo || memo->destinations.isEmpty() || memo->destinations.size() >= kMaxFlightMemoEntries) {
        return u"no room"_s;
    }
    // Another computer adds an entry equal to one the memo holds: the crew's point, or the base as a return.
    QList<Destination> entries = memo->destinations.list();
    const Destination copy = entries.at(indexOf(QString::number(raw), 0, entries.size()));
    entries.append(copy);
    memo->destinations = entries;
    _server->put(*memo);
    otherChanged(_otherPuts, copy.rendezvousPointName);
    return u"+%1 again on memo %2"_s.arg(copy.rendezvousPointName).arg(memo->flightMemoId);
}

void FlightMemoModel::otherChanged(QList<OtherChange> &changes, const QString &name)
{
    changes.append({.day = today(), .name = name, .stamp = ++_tick, .serverTime = _server->time()});
    const QString key = today().toString(Qt::ISODate) + u'|' + name;
    for (WriteWindow &window : _windows) {
        window.changed.insert(key);
        if (window.unansweredAt) {
            _changedWhileUnanswered.insert(key);
        }
    }
}

QString FlightMemoModel::otherRemark()
{
    std::optional<FlightMemo> memo = _server->memoOf(today());
    if (!memo) {
        return u"no memo"_s;
    }
    memo->remarks = u"他%1"_s.arg(++_remarkCount);
    _server->put(*memo);
    _otherRemarked.insert(today(), ++_tick);
    return memo->remarks;
}

QString FlightMemoModel::otherRemove(int raw)
{
    std::optional<FlightMemo> memo = _server->memoOf(today());
    if (!memo || memo->destinations.size() < 2) {
        return u"nothing to remove"_s;
    }
    QList<Destination> entries = memo->destinations.list();
    const qsizetype index = indexOf(QString::number(raw), 1, entries.size());
    const QString name = entries.takeAt(index).rendezvousPointName;
    memo->destinations = entries;
    _server->put(*memo);
    if (isTracked(name)) {
        otherChanged(_otherRemovals, name);
    }
    return u"-%1 from memo %2"_s.arg(name).arg(memo->flightMemoId);
}

QString FlightMemoModel::otherNewMemo()
{
    if (_server->memoOf(today())) {
        return u"a memo of today is there"_s;
    }
    const std::shared_ptr<Location> base = baseOne();
    FlightMemo memo{.location = {.locationId = base->locationId,
                                 .locationName = base->locationName,
                                 .flightSpeed = base->flightSpeed.value_or(0),
                                 .latitude = *base->latitude,
                                 .longitude = *base->longitude},
                    .takeoffDate = today().startOfDay()};
    memo.destinations = QList<Destination>{departureEntry(), otherEntry(++_otherEntries)};
    const qint64 id = _server->put(memo);
    otherChanged(_otherPuts, departureEntry().rendezvousPointName);
    otherChanged(_otherPuts, otherEntry(_otherEntries).rendezvousPointName);
    return u"memo %1 with O%2"_s.arg(id).arg(_otherEntries);
}

QString FlightMemoModel::otherDelete()
{
    const std::optional<FlightMemo> memo = _server->memoOf(today());
    if (!memo) {
        return u"no memo"_s;
    }
    _server->erase(memo->flightMemoId);
    for (const QString &name : trackedOf(memo->destinations)) {
        otherChanged(_otherRemovals, name);
    }
    _otherDeleted.insert(dayOf(memo->takeoffDate), ++_tick);
    return u"memo %1"_s.arg(memo->flightMemoId);
}

quint64 FlightMemoModel::pulledUnder(const std::optional<QString> &token) const
{
    return token ? _pulled.value(*token) : 0;
}

void FlightMemoModel::requestSent(const Request &request)
{
    const bool write =
        request.call == FlightMemoModelServer::Call::post || request.call == FlightMemoModelServer::Call::patch;
    if (!write) {
        return;
    }
    // (k) Nothing goes out under a token the server has refused: its chains dropped it.
    if (request.token && _refusedSeen.contains(*request.token)) {
        _broken.append(
            u"(k) %1 at %2 went out under a token the server had refused"_s.arg(requestLabel(request), _event));
    }
    _windows.append(
        {.request = request.number, .program = request.program, .unansweredAt = std::nullopt, .changed = {}});
    // A write is made after a pull of its own session, onto what that pull found.
    const quint64 pulledAt = pulledUnder(request.token);
    _left.insert(request.number, {++_tick, pulledAt});
    if (qEnvironmentVariableIsSet("HV_MEMO_DEBUG")) {
        _log.append(u"   sent: "_s + requestLabel(request) + u" "_s + memoLabel(request.body) + u" pulled t"_s +
                    QString::number(pulledAt) + u" server t"_s + QString::number(_server->time()));
    }
    const QDate day = dayOf(request.body.takeoffDate);
    const QMap<qint64, FlightMemo> found = _snapshots.value(pulledAt);
    const auto ofDay = std::find_if(found.cbegin(), found.cend(),
                                    [day](const FlightMemo &memo) { return dayOf(memo.takeoffDate) == day; });
    const std::optional<FlightMemo> pulled = request.body.flightMemoId && found.contains(*request.body.flightMemoId)
                                                 ? std::optional(found.value(*request.body.flightMemoId))
                                             : ofDay != found.cend() ? std::optional(*ofDay)
                                                                     : std::nullopt;
    // (g) A write that changes nothing is not made.
    const bool unchanged =
        pulled ? request.body.destinations == pulled->destinations && request.body.remarks == pulled->remarks
               : request.body.destinations.isEmpty() && request.body.remarks.isEmpty();
    if (unchanged) {
        _broken.append(u"(g) %1 at %2 left with the memo its pull found: %3"_s.arg(requestLabel(request), _event,
                                                                                   memoLabel(request.body)));
    }
    // (j) A memo the program makes starts at the base's departure entry, unless the crew took that entry out or moved
    // it.
    const bool departureRemoved = std::any_of(_edits.cbegin(), _edits.cend(), [&day](const Edit &edit) {
        return edit.kind != Edit::Kind::addition && edit.day == day &&
               edit.name == departureEntry().rendezvousPointName;
    });
    if (request.call == FlightMemoModelServer::Call::post && !request.body.destinations.isEmpty() &&
        request.body.destinations.at(0) != departureEntry() && !departureRemoved) {
        _broken.append(u"(j) %1 at %2 makes a memo that does not start at the departure entry: %3"_s.arg(
            requestLabel(request), _event, memoLabel(request.body)));
    }
    // Made against a pull that found no memo of its day: one another computer made after that pull no program can
    // know of.
    if (request.call == FlightMemoModelServer::Call::post && (!_server->memoOf(day) || ofDay == found.cend())) {
        _postedIntoEmptyDay.insert(request.number);
    }
}

void FlightMemoModel::requestApplied(const Request &request)
{
    if (request.call != FlightMemoModelServer::Call::post && request.call != FlightMemoModelServer::Call::patch) {
        return;
    }
    if (request.refusal) {
        if (*request.refusal == 400) {
            for (const QString &name : trackedOf(request.body.destinations)) {
                _overLimit.insert(name);
            }
        }
        return;
    }
    const QDate day = dayOf(request.stored.takeoffDate);
    const auto [leftAt, pulledAt] = _left.value(request.number);
    if (_postedIntoEmptyDay.contains(request.number) &&
        _server->memoOf(day)->flightMemoId != request.stored.flightMemoId) {
        // Another computer made the day's memo while this POST was on its way: no program can know, and the
        // day has two memos. Its entries count as on the server.
        _crossed.insert(request.stored.flightMemoId);
        _log.append(u"note: %1 at %2 crossed another computer's new memo of %3: memo %4 is a second memo of the day"_s
                        .arg(requestLabel(request), _event, day.toString(Qt::ISODate))
                        .arg(request.stored.flightMemoId));
    }
    if (request.call == FlightMemoModelServer::Call::post) {
        _crewPosts[day].append(leftAt);
    }
    // A write made on its pull's memo races another computer's changes made after that pull: it puts back copies
    // the other took off and takes off copies the other put in. No program can know of them.
    {
        const QStringList pulled = _views.value(pulledAt).value(day);
        const QStringList before = _views.value(_server->time() - 1).value(day);
        const QStringList after = viewOf(day);
        QStringList names = before + after;
        names.removeDuplicates();
        for (const QString &name : std::as_const(names)) {
            const auto since = [&day, &name, pulledAt](const OtherChange &change) {
                return change.day == day && change.name == name && change.serverTime > pulledAt;
            };
            const auto putBack =
                std::min<qsizetype>(after.count(name) - before.count(name),
                                    std::count_if(_otherRemovals.cbegin(), _otherRemovals.cend(), since));
            const auto overwritten =
                std::min<qsizetype>(before.count(name) - after.count(name), before.count(name) - pulled.count(name));
            for (qsizetype copy = 0; copy < putBack; ++copy) {
                _putBackOnTheWay.append({.day = day, .name = name, .stamp = _tick, .serverTime = _server->time()});
            }
            for (qsizetype copy = before.count(name); copy < after.count(name); ++copy) {
                _putBy[request.number].append(
                    {.day = day, .name = name, .stamp = _tick, .serverTime = _server->time()});
            }
            for (qsizetype copy = 0; copy < overwritten; ++copy) {
                _overwrittenOnTheWay.append({.day = day, .name = name, .stamp = _tick, .serverTime = _server->time()});
            }
        }
    }
    // (b) A copy the write's pull found and the server still held goes only with a saved removal of the crew's,
    // each removal taking one copy.
    const QStringList baseline = _views.value(pulledAt).value(day);
    const QStringList was = _views.value(_server->time() - 1).value(day);
    const QStringList now = viewOf(day);
    QStringList names = baseline;
    names.removeDuplicates();
    for (const QString &name : std::as_const(names)) {
        const auto found = static_cast<int>(std::min(baseline.count(name), was.count(name)));
        const int taken = found - static_cast<int>(now.count(name));
        if (taken <= 0) {
            continue;
        }
        const auto removals = static_cast<int>(std::count_if(_edits.cbegin(), _edits.cend(), [&](const Edit &edit) {
            return edit.name == name && edit.day == day && edit.kind == Edit::Kind::removal && edit.savedAt > 0 &&
                   edit.savedAt < leftAt;
        }));
        int &used = _removalsUsed[day][name];
        const bool excused = _changedWhileUnanswered.contains(day.toString(Qt::ISODate) + u'|' + name);
        if (taken > removals - used && !excused) {
            _broken.append(u"(b) %1 at %2 took %3 of %4 off memo %5 of %6: its pull found %7 (server time t%8, %9), "
                           "and the crew's saved removals of it left %10 to take; the memo was %11, now %12"_s
                               .arg(requestLabel(request), _event)
                               .arg(taken)
                               .arg(name)
                               .arg(request.stored.flightMemoId)
                               .arg(day.toString(Qt::ISODate))
                               .arg(found)
                               .arg(pulledAt)
                               .arg(listText(baseline))
                               .arg(std::max(0, removals - used))
                               .arg(listText(was), listText(now)));
        }
        used += taken;
    }
    // (d) An entry reaching the server for the first time is carried by a write of the session that added it.
    for (const QString &name : trackedOf(request.stored.destinations)) {
        if (_everHeld.contains(name) || !name.startsWith(u'C')) {
            continue;
        }
        const bool ofItsSession = std::any_of(_edits.cbegin(), _edits.cend(), [&name, &request](const Edit &edit) {
            return edit.kind == Edit::Kind::addition && edit.name == name &&
                   edit.session == request.token.value_or(QString());
        });
        if (!ofItsSession) {
            _broken.append(u"(d) %1 at %2 put %3 on memo %4, added by the crew in another session"_s.arg(
                requestLabel(request), _event, name, QString::number(request.stored.flightMemoId)));
        }
    }
    for (const QString &name : trackedOf(request.stored.destinations)) {
        _everHeld.insert(name);
    }
}

void FlightMemoModel::requestAnswered(const Request &request)
{
    if (qEnvironmentVariableIsSet("HV_MEMO_DEBUG")) {
        _log.append(u"   answered: "_s + requestLabel(request) + u" refusal "_s +
                    QString::number(request.refusal.value_or(0)) + u" "_s +
                    (request.call == FlightMemoModelServer::Call::pull
                         ? request.diff.latestUpdatedAt + u" "_s + QString::number(request.diff.flightMemos.size())
                         : memoText(request.stored)) +
                    u" server t"_s + QString::number(_server->time()));
    }
    const bool write =
        request.call == FlightMemoModelServer::Call::post || request.call == FlightMemoModelServer::Call::patch;
    if (request.call == FlightMemoModelServer::Call::pull && request.token && !request.refusal &&
        request.outcome == FlightMemoModelServer::Outcome::answered) {
        const quint64 time = FlightMemoModelServer::timeOf(request.diff.latestUpdatedAt);
        _pulled.insert(*request.token, time);
        if (request.program == _server->program && request.token == _token) {
            _storePulledAt = std::max(_storePulledAt, time);
        }
        // The program has seen what its writes without answer left.
        _windows.removeIf([&request](const WriteWindow &window) {
            return window.program == request.program && window.unansweredAt && request.number > *window.unansweredAt;
        });
    }
    for (auto window = _windows.begin(); write && window != _windows.end(); ++window) {
        if (window->request != request.number) {
            continue;
        }
        if (request.outcome == FlightMemoModelServer::Outcome::answered) {
            // The program knows what its write did.
            _windows.erase(window);
        } else {
            window->unansweredAt = static_cast<quint64>(_server->requests().size());
            _changedWhileUnanswered.unite(window->changed);
        }
        break;
    }
    if (request.refusal == 401 && request.token && _server->refusedTokens.contains(*request.token)) {
        _refusedSeen.insert(*request.token);
        giveUpSession(*request.token);
    }
}

bool FlightMemoModel::onCrossedMemo(const QString &name) const
{
    return std::any_of(_crossed.cbegin(), _crossed.cend(), [this, &name](qint64 id) {
        return _server->memos().contains(id) && trackedOf(_server->memos().value(id).destinations).contains(name);
    });
}

void FlightMemoModel::serverChanged()
{
    QMap<QDate, QStringList> views;
    for (const FlightMemo &memo : _server->memos()) {
        const QDate day = dayOf(memo.takeoffDate);
        if (!views.contains(day)) {
            views.insert(day, trackedOf(memo.destinations));
        }
        if (memo.destinations.size() >= kMaxFlightMemoEntries) {
            _fullAt[day].append(_tick);
        }
    }
    _views.insert(_server->time(), views);
    _snapshots.insert(_server->time(), _server->memos());
}

QStringList FlightMemoModel::viewOf(QDate day) const
{
    const std::optional<FlightMemo> memo = _server->memoOf(day);
    return memo ? trackedOf(memo->destinations) : QStringList();
}

QString FlightMemoModel::memoText(const std::optional<FlightMemo> &memo) const
{
    if (!memo) {
        return u"none"_s;
    }
    return memoLabel(ApiFlightMemo{.flightMemoId = memo->flightMemoId,
                                   .location = memo->location,
                                   .takeoffDate = memo->takeoffDate,
                                   .remarks = memo->remarks,
                                   .destinations = memo->destinations});
}

int FlightMemoModel::departuresAfter(const Edit &removal) const
{
    // A memo the crew's program makes after another computer deleted the one the base entry was removed from
    // starts at a departure entry of its own.
    if (removal.name != departureEntry().rendezvousPointName) {
        return 0;
    }
    const QList<quint64> posts = _crewPosts.value(removal.day);
    return static_cast<int>(
        std::count_if(posts.cbegin(), posts.cend(), [&removal](quint64 left) { return left > removal.savedAt; }));
}

int FlightMemoModel::elsewhereBefore(const Edit &edit, Edit::Kind kind) const
{
    // Copies another session of the crew's put in (or took out) and saved before the edit was saved, which the memo
    // it was made on may not have shown yet: the edit counts the copies it saw, not those.
    return static_cast<int>(std::count_if(_edits.cbegin(), _edits.cend(), [&edit, kind](const Edit &other) {
        return other.kind == kind && other.name == edit.name && other.day == edit.day &&
               other.session != edit.session &&
               (other.state == Edit::State::saved || other.state == Edit::State::lost) && other.savedAt > 0 &&
               other.savedAt < edit.savedAt;
    }));
}

QStringList FlightMemoModel::check()
{
    QStringList broken = _broken;
    // Per entry, the crew's last saved edit says how many copies the server holds: at least as many as the memo
    // showed after an addition (a), at most as many after a removal (e).
    QMap<QString, const Edit *> last;
    for (const Edit &edit : std::as_const(_edits)) {
        if (edit.state == Edit::State::saved || edit.state == Edit::State::lost) {
            last.insert(edit.day.toString(Qt::ISODate) + u'|' + edit.name, &edit);
        }
    }
    for (const Edit *edit : std::as_const(last)) {
        // No program can know whether a write without answer landed when another computer changed the entry
        // before the next pull: then one copy more or fewer is no fault.
        const bool unknowable = _changedWhileUnanswered.contains(edit->day.toString(Qt::ISODate) + u'|' + edit->name);
        if (edit->state == Edit::State::lost || edit->kind == Edit::Kind::placement || onCrossedMemo(edit->name) ||
            unknowable) {
            continue;
        }
        const auto copies = static_cast<int>(viewOf(edit->day).count(edit->name));
        const QString where = u"%1, %2 at %3 in session %4 for %5, saved; the server's memo of its day is %6"_s.arg(
            edit->name, edit->kind == Edit::Kind::addition ? u"added"_s : u"removed"_s, edit->event, edit->session,
            edit->day.toString(Qt::ISODate), memoText(_server->memoOf(edit->day)));
        const auto othersAfter = [this, edit](const QList<OtherChange> &changes) {
            return static_cast<int>(std::count_if(changes.cbegin(), changes.cend(), [edit](const OtherChange &change) {
                return change.day == edit->day && change.name == edit->name && change.serverTime > edit->pulledAt;
            }));
        };
        if (edit->kind == Edit::Kind::addition) {
            // Excused only by what the memo shown could not hold: another computer's removals after the store's
            // pull, copies a restart before the edit showed though gone and no pull had corrected yet; and by the
            // limit met after the save.
            const QList<quint64> fullAt = _fullAt.value(edit->day);
            const bool full =
                _overLimit.contains(edit->name) ||
                std::any_of(fullAt.cbegin(), fullAt.cend(), [edit](quint64 stamp) { return stamp >= edit->savedAt; });
            const QList<std::pair<quint64, quint64>> stale = _staleAfterRestart.value(edit->name);
            const int gone = othersAfter(_otherRemovals) + othersAfter(_overwrittenOnTheWay) +
                             elsewhereBefore(*edit, Edit::Kind::removal) +
                             static_cast<int>(std::count_if(stale.cbegin(), stale.cend(), [edit](const auto &restart) {
                                 return restart.first < edit->madeAt && restart.second >= edit->pulledAt;
                             }));
            if (!full && copies < edit->shownAfter - gone) {
                broken.append(
                    u"(a) %1, with %2 of it where the memo showed %3, and %4 removed by another computer or shown after a restart though gone since"_s
                        .arg(where, QString::number(copies), QString::number(edit->shownAfter), QString::number(gone)));
            }
        } else if (copies > edit->shownAfter + elsewhereBefore(*edit, Edit::Kind::addition) + othersAfter(_otherPuts) +
                                othersAfter(_reachedAsItEnded) + othersAfter(_putBackOnTheWay) +
                                departuresAfter(*edit)) {
            broken.append(u"(e) %1, with %2 of it where the memo showed %3"_s.arg(where, QString::number(copies),
                                                                                  QString::number(edit->shownAfter)));
        }
    }
    checkCopies(broken);
    checkFollowing(broken);
    // (f) The crew's last saved remark of each day.
    QMap<QDate, const Remark *> lastRemark;
    for (const Remark &remark : std::as_const(_remarks)) {
        if (remark.state == Edit::State::saved || remark.state == Edit::State::lost) {
            lastRemark.insert(remark.day, &remark);
        }
    }
    for (const Remark *remark : std::as_const(lastRemark)) {
        const std::optional<FlightMemo> memo = _server->memoOf(remark->day);
        const bool changedElsewhere =
            _otherDeleted.value(remark->day) > remark->savedAt || _otherRemarked.value(remark->day) > remark->savedAt;
        const bool onCrossed = std::any_of(_crossed.cbegin(), _crossed.cend(), [this, remark](qint64 id) {
            return _server->memos().contains(id) && _server->memos().value(id).remarks == remark->text;
        });
        if (remark->state == Edit::State::saved && !changedElsewhere && !onCrossed &&
            (!memo || memo->remarks != remark->text)) {
            broken.append(u"(f) the remark \"%1\", set at %2 and saved, is not the server's: %3"_s.arg(
                remark->text, remark->event, memoText(memo)));
        }
    }
    // (g) One memo of a day per base, but for a POST that crossed another computer's new memo.
    QMap<QDate, int> memosOfDay;
    for (const FlightMemo &memo : _server->memos()) {
        if (!_crossed.contains(memo.flightMemoId)) {
            ++memosOfDay[dayOf(memo.takeoffDate)];
        }
    }
    for (auto day = memosOfDay.cbegin(); day != memosOfDay.cend(); ++day) {
        if (day.value() > 1) {
            broken.append(
                u"(g) the server holds %1 memos of %2"_s.arg(day.value()).arg(day.key().toString(Qt::ISODate)));
        }
    }
    const std::optional<ApiFlightMemo> panel = _program->read(currentFlightMemoNotifierProvider);
    std::optional<FlightMemo> onServer = _server->memoOf(today());
    if (panel && panel->flightMemoId && _crossed.contains(*panel->flightMemoId) &&
        _server->memos().contains(*panel->flightMemoId)) {
        onServer = _server->memos().value(*panel->flightMemoId);
    }
    const bool same =
        panel && (onServer ? panel->flightMemoId == onServer->flightMemoId &&
                                 panel->destinations == onServer->destinations && panel->remarks == onServer->remarks
                           : !panel->flightMemoId && panel->destinations.isEmpty() && panel->remarks.isEmpty() &&
                                 dayOf(panel->takeoffDate) == today());
    if (!same) {
        broken.append(u"(c) the panel shows %1; the server's memo of today (%2) is %3"_s.arg(
            memoLabel(panel), today().toString(Qt::ISODate), memoText(onServer)));
    }
    return broken;
}

void FlightMemoModel::checkCopies(QStringList &broken) const
{
    // (h) No entry is on a day's memo more often than the crew and others put it there, less what others took:
    // a doubled addition, or another computer's removal undone, is a fault. The crew's additions count whether
    // or not they reached the server, a move as a copy of each entry put, and each memo the crew's POSTs made a
    // departure entry. Excused only for an entry another computer changed between a write without answer and
    // the program's next pull: no program can know whether that write landed.
    for (const FlightMemo &memo : _server->memos()) {
        const QDate day = dayOf(memo.takeoffDate);
        if (_crossed.contains(memo.flightMemoId) || _server->memoOf(day)->flightMemoId != memo.flightMemoId) {
            continue;
        }
        QStringList names = trackedOf(memo.destinations);
        const QStringList held = names;
        names.removeDuplicates();
        for (const QString &name : std::as_const(names)) {
            const auto ofEntry = [&day, &name](const OtherChange &change) {
                return change.day == day && change.name == name;
            };
            const auto crewPuts = std::count_if(_edits.cbegin(), _edits.cend(), [&day, &name](const Edit &edit) {
                return edit.day == day && edit.name == name && edit.kind != Edit::Kind::removal &&
                       (edit.state == Edit::State::saved || edit.state == Edit::State::lost);
            });
            const auto othersPut = std::count_if(_otherPuts.cbegin(), _otherPuts.cend(), ofEntry);
            const auto othersTook = std::count_if(_otherRemovals.cbegin(), _otherRemovals.cend(), ofEntry);
            const qsizetype departures =
                name == departureEntry().rendezvousPointName ? _crewPosts.value(day).size() : 0;
            const qsizetype allowed = crewPuts + othersPut + departures +
                                      std::count_if(_putBackOnTheWay.cbegin(), _putBackOnTheWay.cend(), ofEntry) -
                                      othersTook;
            const bool excused = _changedWhileUnanswered.contains(day.toString(Qt::ISODate) + u'|' + name);
            if (held.count(name) > allowed && !excused) {
                broken.append(u"(h) %1 is on memo %2 of %3 %4 times; the crew put it there %5 times, others %6 times "
                              "and took it %7 times: %8"_s.arg(name)
                                  .arg(memo.flightMemoId)
                                  .arg(day.toString(Qt::ISODate))
                                  .arg(held.count(name))
                                  .arg(crewPuts + departures)
                                  .arg(othersPut)
                                  .arg(othersTook)
                                  .arg(memoText(memo)));
            }
        }
    }
}

void FlightMemoModel::checkFollowing(QStringList &broken) const
{
    // (i) An entry the crew added stands after the entry it followed in the memo shown, while that one is still
    // on the server and neither was edited again.
    for (qsizetype i = 0; i < _edits.size(); ++i) {
        const Edit &edit = _edits.at(i);
        // An entry the crew added once: of copies, none tells which was put where.
        const auto additions = std::count_if(_edits.cbegin(), _edits.cend(), [&edit](const Edit &other) {
            return other.name == edit.name && other.kind == Edit::Kind::addition;
        });
        if (edit.kind != Edit::Kind::addition || edit.state != Edit::State::saved || !edit.follows || additions > 1) {
            continue;
        }
        const auto ofEither = [&edit](const QString &name, QDate day) {
            return day == edit.day && (name == edit.name || name == *edit.follows);
        };
        const auto changedByOthers = [&edit, &ofEither](const QList<OtherChange> &changes) {
            return std::any_of(changes.cbegin(), changes.cend(), [&edit, &ofEither](const OtherChange &change) {
                return change.stamp > edit.madeAt && ofEither(change.name, change.day);
            });
        };
        const bool editedAgain =
            std::any_of(_edits.cbegin() + i + 1, _edits.cend(),
                        [&ofEither](const Edit &later) { return ofEither(later.name, later.day); }) ||
            changedByOthers(_otherRemovals) || changedByOthers(_otherPuts);
        const std::optional<FlightMemo> memo = _server->memoOf(edit.day);
        if (editedAgain || !memo || _crossed.contains(memo->flightMemoId)) {
            continue;
        }
        const QStringList names = namesOf(memo->destinations);
        const qsizetype followed = names.indexOf(*edit.follows);
        const qsizetype added = names.lastIndexOf(edit.name);
        if (followed >= 0 && added >= 0 && added < followed) {
            broken.append(u"(i) %1, added at %2 after %3, stands before it on memo %4: %5"_s.arg(
                edit.name, edit.event, *edit.follows, QString::number(memo->flightMemoId), memoText(memo)));
        }
    }
}

} // namespace hv::test
