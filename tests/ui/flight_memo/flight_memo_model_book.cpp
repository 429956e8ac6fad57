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
    return name.size() > 1 && (name.startsWith(u'C') || name.startsWith(u'O')) && name.at(1).isDigit();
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
    return u"+%1 on memo %2"_s.arg(entries.constLast().rendezvousPointName).arg(memo->flightMemoId);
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
        ++_otherRemoved[name];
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
        ++_otherRemoved[name];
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
    // (b) What the write's pull found and the server still held goes only with a saved removal.
    const QStringList baseline = _views.value(pulledAt).value(day);
    const QStringList was = _views.value(_server->time() - 1).value(day);
    const QStringList now = viewOf(day);
    for (const QString &name : baseline) {
        if (!was.contains(name) || now.contains(name)) {
            continue;
        }
        const bool byCrew = std::any_of(_edits.cbegin(), _edits.cend(), [&name, leftAt](const Edit &edit) {
            return edit.name == name && edit.kind == Edit::Kind::removal && edit.savedAt > 0 && edit.savedAt < leftAt;
        });
        if (!byCrew) {
            _broken.append(u"(b) %1 at %2 took %3 off memo %4 of %5: its pull found it (server time t%6, %7), and no "
                           "saved removal of the crew's asked for it; the memo was %8, now %9"_s
                               .arg(requestLabel(request), _event, name)
                               .arg(request.stored.flightMemoId)
                               .arg(day.toString(Qt::ISODate))
                               .arg(pulledAt)
                               .arg(listText(baseline), listText(was), listText(now)));
        }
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
    if (request.call == FlightMemoModelServer::Call::pull && request.token && !request.refusal &&
        request.outcome == FlightMemoModelServer::Outcome::answered) {
        _pulled.insert(*request.token, FlightMemoModelServer::timeOf(request.diff.latestUpdatedAt));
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
            _fullDays.insert(day);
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

int FlightMemoModel::addedElsewhereBefore(const Edit &removal) const
{
    // Copies another session of the crew's saved before the removal was saved, which the memo it was made on may
    // not have shown yet: the removal takes one of the copies it saw, not those.
    return static_cast<int>(std::count_if(_edits.cbegin(), _edits.cend(), [&removal](const Edit &edit) {
        return edit.kind == Edit::Kind::addition && edit.name == removal.name && edit.session != removal.session &&
               edit.state == Edit::State::saved && edit.savedAt < removal.savedAt;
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
            last.insert(edit.name, &edit);
        }
    }
    for (const Edit *edit : std::as_const(last)) {
        if (edit->state == Edit::State::lost || edit->kind == Edit::Kind::placement || onCrossedMemo(edit->name)) {
            continue;
        }
        const auto copies = static_cast<int>(viewOf(edit->day).count(edit->name));
        const QString where = u"%1, %2 at %3 in session %4 for %5, saved; the server's memo of its day is %6"_s.arg(
            edit->name, edit->kind == Edit::Kind::addition ? u"added"_s : u"removed"_s, edit->event, edit->session,
            edit->day.toString(Qt::ISODate), memoText(_server->memoOf(edit->day)));
        if (edit->kind == Edit::Kind::addition) {
            const bool full = _overLimit.contains(edit->name) || _fullDays.contains(edit->day);
            const int gone = _otherRemoved.value(edit->name) + _staleAfterRestart.value(edit->name);
            if (!full && copies < edit->shownAfter - gone) {
                broken.append(
                    u"(a) %1, with %2 of it where the memo showed %3, and %4 removed by another computer or shown after a restart though gone"_s
                        .arg(where, QString::number(copies), QString::number(edit->shownAfter), QString::number(gone)));
            }
        } else if (copies > edit->shownAfter + addedElsewhereBefore(*edit)) {
            broken.append(u"(e) %1, with %2 of it where the memo showed %3"_s.arg(where, QString::number(copies),
                                                                                  QString::number(edit->shownAfter)));
        }
    }
    // (f) The crew's last saved remark of each day.
    QMap<QDate, const Remark *> lastRemark;
    for (const Remark &remark : std::as_const(_remarks)) {
        if (remark.state == Edit::State::saved || remark.state == Edit::State::lost) {
            lastRemark.insert(remark.day, &remark);
        }
    }
    for (const Remark *remark : std::as_const(lastRemark)) {
        const std::optional<FlightMemo> memo = _server->memoOf(remark->day);
        const bool changedElsewhere = _otherDeleted.value(remark->day) > remark->savedAt;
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

} // namespace hv::test
