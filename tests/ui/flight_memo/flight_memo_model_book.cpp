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

Destination baseEntry()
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

void FlightMemoModel::recordEdit(Edit::Kind kind, const QString &name, QDate day)
{
    Edit edit;
    edit.kind = kind;
    edit.name = name;
    edit.day = day;
    edit.session = *_token;
    edit.notifier = _notifiers;
    edit.event = _event;
    edit.madeAt = ++_tick;
    _edits.append(edit);
}

void FlightMemoModel::abandon(const std::function<bool(const Edit &)> &which)
{
    for (Edit &edit : _edits) {
        if (edit.state == Edit::State::abandoned || !which(edit)) {
            continue;
        }
        if (reflected(edit)) {
            // Saved already: it binds whatever the memo shown does now.
            edit.state = Edit::State::committed;
        } else {
            edit.state = Edit::State::abandoned;
            edit.abandonedAt = ++_tick;
            _givenUp.append((edit.kind == Edit::Kind::addition ? u"+"_s : u"-"_s) + edit.name);
        }
    }
}

bool FlightMemoModel::reflected(const Edit &edit) const
{
    const auto carries = [&edit](const QStringList &names) {
        return edit.kind == Edit::Kind::addition ? names.contains(edit.name) : !names.contains(edit.name);
    };
    if (carries(viewOf(edit.day))) {
        return true;
    }
    // A write of its session on its way that carries it: a cancel cannot call it back.
    const QList<std::shared_ptr<const FlightMemoModelServer::Request>> onTheirWay = _server->held();
    return std::any_of(onTheirWay.cbegin(), onTheirWay.cend(), [&edit, &carries](const auto &request) {
        const bool write =
            request->call == FlightMemoModelServer::Call::post || request->call == FlightMemoModelServer::Call::patch;
        return write && !request->arrived && request->token == edit.session &&
               request->body.takeoffDate.toLocalTime().date() == edit.day &&
               carries(trackedOf(request->body.destinations));
    });
}

void FlightMemoModel::saveFailureReported()
{
    // The crew is told: what that save carried is unsaved again in the crew's eyes while the memo shown still
    // has it; a cancel or a closed panel dropped the others, which only the save held. Read once the event has
    // settled, when the failing save has ended. A save still to run, asked for while the memo showed an edit and
    // not cancelled in its notifier since, carries that edit still: it sends what its notifier shows at its
    // turn, or what was shown as it was asked for when that notifier has gone.
    const std::optional<ApiFlightMemo> memo = shown();
    const QStringList names = trackedOf(memo);
    const QList<SaveAsked> later = *_saves;
    for (Edit &edit : _edits) {
        if (edit.state != Edit::State::committed || !_token || edit.session != *_token || reflected(edit)) {
            continue;
        }
        const bool stillShown =
            memo && (edit.kind == Edit::Kind::addition ? names.contains(edit.name) : !names.contains(edit.name));
        const bool carriedLater =
            std::any_of(later.cbegin(), later.cend(), [this, &edit, stillShown](const SaveAsked &asked) {
                const bool gone = !_panelOpen || asked.notifier != _notifiers;
                return (gone || stillShown) && !asked.canceled && edit.madeAt < asked.stamp &&
                       (edit.kind == Edit::Kind::addition) == asked.shown.contains(edit.name);
            });
        if (carriedLater) {
            continue;
        }
        if (stillShown) {
            edit.state = Edit::State::pending;
        } else {
            edit.state = Edit::State::abandoned;
            edit.abandonedAt = ++_tick;
            _givenUp.append((edit.kind == Edit::Kind::addition ? u"+"_s : u"-"_s) + edit.name);
        }
    }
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
        _otherRemoved.insert(name, _server->time());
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
    memo.destinations = QList<Destination>{baseEntry(), otherEntry(++_otherEntries)};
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
        _otherRemoved.insert(name, _server->time());
    }
    return u"memo %1"_s.arg(memo->flightMemoId);
}

void FlightMemoModel::requestSent(const Request &request)
{
    const std::optional<QString> stored = SharedPreference::getString(PreferenceKey::kFlightMemosUpdatedAt);
    const quint64 storeTime = FlightMemoModelServer::timeOf(stored);
    _left.insert(request.number, {++_tick, storeTime});
    if (qEnvironmentVariableIsSet("HV_MEMO_DEBUG"))
        _log.append(u"   sent: "_s + requestLabel(request) + u" "_s + memoLabel(request.body) + u" store t"_s +
                    QString::number(storeTime) + u" server t"_s + QString::number(_server->time()));
    // Made against a store that had no memo of its day: one another computer made after that pull no program can
    // know of.
    const QDate day = dayOf(request.body.takeoffDate);
    if (request.call == FlightMemoModelServer::Call::post &&
        (!_server->memoOf(day) || !_views.value(storeTime).contains(day))) {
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
    const auto [leftAt, storeTime] = _left.value(request.number);
    if (_postedIntoEmptyDay.contains(request.number) &&
        _server->memoOf(day)->flightMemoId != request.stored.flightMemoId) {
        // Another computer made the day's memo while this POST was on its way: no program can know, and the
        // day has two memos. Its entries count as on the server.
        _crossed.insert(request.stored.flightMemoId);
        _log.append(u"note: %1 at %2 crossed another computer's new memo of %3: memo %4 is a second memo of the day"_s
                        .arg(requestLabel(request), _event, day.toString(Qt::ISODate))
                        .arg(request.stored.flightMemoId));
    }
    const QStringList baseline = _views.value(storeTime).value(day);
    const QStringList was = _views.value(_server->time() - 1).value(day);
    const QStringList now = viewOf(day);
    for (const QString &name : baseline) {
        if (!was.contains(name) || now.contains(name)) {
            continue;
        }
        // Removed by the crew before the write left, and not given up by then; or added by the crew and given
        // up by then (キャンセル, the panel closed, ...), which takes it off the crew's memo as well.
        const bool byCrew = std::any_of(_edits.cbegin(), _edits.cend(), [&name, leftAt](const Edit &edit) {
            const bool givenUp = edit.state == Edit::State::abandoned && edit.abandonedAt < leftAt;
            return edit.name == name && (edit.kind == Edit::Kind::removal ? edit.madeAt < leftAt && !givenUp : givenUp);
        });
        const bool byOther = _otherRemoved.value(name, 0) > storeTime;
        if (!byCrew && !byOther) {
            _broken.append(u"(b) %1 at %2 took %3 off memo %4 of %5: the store held it (server time t%6, %7), "
                           "and neither the crew nor another computer removed it; the memo was %8, now %9"_s
                               .arg(requestLabel(request), _event, name)
                               .arg(request.stored.flightMemoId)
                               .arg(day.toString(Qt::ISODate))
                               .arg(storeTime)
                               .arg(listText(baseline), listText(was), listText(now)));
        }
    }
    for (const QString &name : trackedOf(request.stored.destinations)) {
        // Only an entry that reaches the server for the first time is an unsaved edit carried by the write.
        if (_everHeld.contains(name)) {
            continue;
        }
        for (const Edit &edit : std::as_const(_edits)) {
            if (edit.kind == Edit::Kind::addition && edit.name == name &&
                edit.session != request.token.value_or(QString())) {
                _broken.append(u"(d) %1 at %2 put %3 on memo %4, added by the crew in session %5 (%6)"_s.arg(
                    requestLabel(request), _event, name, QString::number(request.stored.flightMemoId), edit.session,
                    edit.event));
                break;
            }
        }
    }
    for (const QString &name : trackedOf(request.stored.destinations)) {
        _everHeld.insert(name);
    }
}

void FlightMemoModel::requestAnswered(const Request &request)
{
    if (qEnvironmentVariableIsSet("HV_MEMO_DEBUG"))
        _log.append(u"   answered: "_s + requestLabel(request) + u" refusal "_s +
                    QString::number(request.refusal.value_or(0)) + u" "_s +
                    (request.call == FlightMemoModelServer::Call::pull
                         ? request.diff.latestUpdatedAt + u" "_s + QString::number(request.diff.flightMemos.size())
                         : memoText(request.stored)) +
                    u" server t"_s + QString::number(_server->time()));
    const bool write =
        request.call == FlightMemoModelServer::Call::post || request.call == FlightMemoModelServer::Call::patch;
    const bool failed = request.outcome != FlightMemoModelServer::Outcome::answered || request.refusal;
    if (!write || !failed || !request.token || request.token == _token) {
        return;
    }
    // A write of a session that has ended failed: nobody can be told, and nobody can send it again under that
    // session. What it carried and the server does not show is given up, as the sign-out gave up the rest.
    const QStringList carried = trackedOf(request.body.destinations);
    const QDate day = dayOf(request.body.takeoffDate);
    abandon([&request, &carried, day](const Edit &edit) {
        return edit.session == *request.token && edit.day == day &&
               (edit.kind == Edit::Kind::addition) == carried.contains(edit.name);
    });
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

QStringList FlightMemoModel::check()
{
    QStringList broken = _broken;
    for (const Edit &edit : std::as_const(_edits)) {
        if (edit.kind != Edit::Kind::addition || edit.state == Edit::State::abandoned) {
            continue;
        }
        const bool removedByCrew = std::any_of(_edits.cbegin(), _edits.cend(), [&edit](const Edit &other) {
            return other.kind == Edit::Kind::removal && other.name == edit.name &&
                   other.state != Edit::State::abandoned;
        });
        const std::optional<FlightMemo> memo = _server->memoOf(edit.day);
        const bool full = _overLimit.contains(edit.name) || _fullDays.contains(edit.day);
        if (removedByCrew || _otherRemoved.contains(edit.name) || full || viewOf(edit.day).contains(edit.name) ||
            onCrossedMemo(edit.name)) {
            continue;
        }
        QString elsewhere;
        for (const FlightMemo &other : _server->memos()) {
            if (trackedOf(other.destinations).contains(edit.name)) {
                elsewhere = u"; it is on memo %1 (%2)"_s.arg(other.flightMemoId).arg(memoText(other));
            }
        }
        broken.append(u"(a) %1, added at %2 in session %3 for %4 and not removed, is not on the server's memo of its "
                      "day: %5%6"_s.arg(edit.name, edit.event, edit.session, edit.day.toString(Qt::ISODate),
                                        memoText(memo), elsewhere));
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
