/*
 * Drives the flight memo's notifiers and local store against a fake server, one named event at a
 * time, and keeps a book of the edits the crew made. nextEvent draws an event that fits the
 * present state, and perform carries it out and lets the program come to rest before it logs it.
 * The server, the folder and the book outlive a restart, while the program and its open store are
 * replaced. Edits carry the number of the notifier they were made in and the tick of their save,
 * so the two counters must move with the events. settle finally releases what is held, saves and
 * pulls.
 */
#include "flight_memo_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "common/constant/preference_key.h"
#include "flight_memo_fakes.h"
#include "model/entity/account_attribute.h"
#include "model/entity/auth.h"
#include "model/entity/rendezvous_point.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/flight_memos_notifier.h"

using namespace Qt::StringLiterals;
using namespace hv::test::memo_model;

namespace hv::test {

namespace {

using Request = FlightMemoModelServer::Request;
using Outcome = FlightMemoModelServer::Outcome;

// Rounds of the store's and the preferences' turns before the program must have done what follows from an
// event; a program that keeps changing is a fault of its own.
constexpr int kMemoModelSettleRounds = 1000;

// How a schedule names the outcome of a held reply; an unknown word is an answer.
struct MemoModelOutcome {
    Outcome outcome;
    QStringView word;
};
// The order matters as well as the words: nextEvent picks from this table by index, with 0 for an
// answer, 1 for a lost reply and 2 for a failure.
constexpr std::array kMemoModelOutcomes{MemoModelOutcome{Outcome::answered, u"ok"},
                                        MemoModelOutcome{Outcome::lostAfterApplying, u"lost"},
                                        MemoModelOutcome{Outcome::failedBeforeApplying, u"fail"}};

// A delivery written without an outcome, such as "deliver 0", arrives here with an empty word and
// so counts as answered.
Outcome outcomeNamed(QStringView word)
{
    const auto *found = std::find_if(kMemoModelOutcomes.begin(), kMemoModelOutcomes.end(),
                                     [word](const MemoModelOutcome &named) { return named.word == word; });
    return found != kMemoModelOutcomes.end() ? found->outcome : Outcome::answered;
}

// A turn through the store's writer and reader and the preferences' writer: what the program started on them
// before has ended.
QCoro::Task<> memoModelTurn(std::shared_ptr<LocalDb> db, quint64 tick)
{
    // Named: GCC 12 may destroy a temporary of a co_await expression twice.
    QCoro::Task<> writing = db->write([](WriteTxn &) {});
    co_await std::move(writing);
    // A count runs on the reader thread, behind the program's reads there.
    QCoro::Task<qint64> reading = db->read([](ReadTxn &txn) { return txn.collection(flightMemoSchema()).count(); });
    (void)co_await std::move(reading);
    QCoro::Task<> storing = SharedPreference::setString(u"flight_memo_model_turn", QString::number(tick));
    co_await std::move(storing);
}

// Runs the event loop until the task ends, under awaitTask's hard limit. A schedule waits for some hundred
// short steps of the store and the preferences, and QTest::qWaitFor (awaitTask) pauses 10 ms between its turns;
// this loop wakes on the step's own event, so a schedule takes a fraction of a second.
template <class T>
QCoro::Task<> finishInto(QCoro::Task<T> task, std::shared_ptr<test::detail::Outcome<T>> outcome,
                         QPointer<QEventLoop> loop)
{
    // Nobody awaits this coroutine, so an exception has to be carried out through the shared
    // outcome. finish throws it again in its caller.
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            outcome->value.emplace(std::move(value));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set before the loop is told to quit, since finish reads it to learn whether there is
    // anything left to wait for.
    outcome->done = true;
    if (loop) {
        loop->quit();
    }
}

// Blocks the caller while events go on being handled, so callbacks of the server and the program
// can run inside it. A task that waits for a held request would meet the time limit, which is why
// pull and pressSave detach theirs.
template <class T>
T finish(QCoro::Task<T> task)
{
    QEventLoop loop;
    auto outcome = std::make_shared<test::detail::Outcome<T>>();
    QCoro::Task<> finishing = finishInto(std::move(task), outcome, QPointer<QEventLoop>(&loop));
    // A task can end before it first suspends. Its quit then came before exec and would be lost,
    // so the loop must not be started.
    if (!outcome->done) {
        // The loop is the timer's context, so the timer goes with it when finish returns and
        // cannot strike during a later step.
        QTimer::singleShot(std::chrono::seconds(30), &loop,
                           [] { qFatal("a step of the flight memo model did not end within 30 s"); });
        loop.exec();
    }
    // Comes before the value is read, because a failed task has left the value empty.
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

} // namespace

FlightMemoModel::FlightMemoModel(FlightMemoReplayer replay)
    : _replay(std::move(replay)), _server(std::make_shared<FlightMemoModelServer>())
{
    // The session is read anew at each call, so the answer follows sign-ins and restarts. Between
    // the end of one program and the start of the next there is none to ask, and the request has
    // no token.
    _server->bearer = [this]() -> std::optional<QString> {
        if (!_program) {
            return std::nullopt;
        }
        const std::shared_ptr<const Auth> session = _program->read(sessionStateProvider);
        return session ? session->accessToken : std::nullopt;
    };
    _server->sent = [this](const Request &request) { requestSent(request); };
    _server->applied = [this](const Request &request) { requestApplied(request); };
    _server->answered = [this](const Request &request) { requestAnswered(request); };
    _server->changed = [this] { serverChanged(); };
    _views.insert(0, {});
    // Set before anything settles, as settleLoop names this event when the program does not come
    // to rest.
    _event = u"start"_s;
    startProgram();
    signIn(u"u1"_s);
    // The first fill asks for every memo.
    finish(SharedPreference::setString(PreferenceKey::kFlightMemosUpdatedAt, QString()));
    // The pull is only started here. Settling before the panel opens lets the first memos reach
    // the store, so the panel begins with them.
    pull();
    settleLoop();
    openPanel();
}

FlightMemoModel::~FlightMemoModel()
{
    // The callbacks stay in place during the shutdown, because events are still handled in it.
    // They are cleared afterwards since they hold this object, and the shared server may outlive
    // it.
    endProgram({});
    _server->sent = {};
    _server->applied = {};
    _server->answered = {};
    _server->changed = {};
}

void FlightMemoModel::startProgram()
{
    // Requests carry the number of the program that sent them. Raising it first lets restart and
    // nextEvent tell the new run's requests from those of earlier runs.
    ++_server->program;
    // The override captures this copy and not the model, so the server stays alive for as long as
    // the program holds the override.
    const std::shared_ptr<FlightMemoModelServer> server = _server;
    std::vector<ProviderOverride> overrides{
        appDirectoryProvider.overrideWithValue(_folder.path()),
        flightMemoRepositoryProvider.overrideWith(
            [server](Ref) -> std::shared_ptr<FlightMemoRepository> { return server; })};
    if (_replay) {
        overrides.push_back(flightMemoReplayerProvider.overrideWithValue(_replay));
    }
    _program.emplace(_clock, std::move(overrides));
    // The store is open before the start goes on, because settleLoop needs it for its turns. It
    // lies in the same folder for each run, so a restart finds what the last one wrote.
    _db = finish(test::detail::awaitedValue(_program->future(isarProvider)));
    // A save that found no room for an addition says so: the entries saved then may have met the limit.
    _full = _program->listen(flightMemoFullProvider, [this](quint64, quint64) {
        // Unsaved edits are passed over, since no save has carried them yet. Two saved edits of
        // one day append the same tick twice.
        for (const Edit &edit : std::as_const(_edits)) {
            if (edit.state == Edit::State::saved) {
                _fullAt[edit.day].append(_tick);
            }
        }
    });
}

// Ends the running program and closes its store. `reached` is handed to the server and tells, for
// the requests still on their way, whether they got there. A call without a program does nothing.
void FlightMemoModel::endProgram(const QList<bool> &reached)
{
    if (!_program) {
        return;
    }
    // The subscriptions belong to the program and are let go while it still stands.
    _panel = {};
    _full = {};
    const int ended = _server->program;
    _program.reset();
    // What was on its way ends as it does when the window closes: cancelled, on a later turn.
    _server->endProgram(ended, reached);
    // Each turn handles the waiting events and then an empty write, which lets store writes begun
    // by those events end. The store must not be closed before that.
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
        finish(_db->write([](WriteTxn &) {}));
    }
    finish(_db->close());
    _db.reset();
}

void FlightMemoModel::signIn(const QString &user)
{
    // The session's number makes tokens differ even for the same user: two sign-ins of u1 give
    // tok-u1-1 and tok-u1-2. Expiring the first therefore leaves the second valid.
    const QString token = u"tok-%1-%2"_s.arg(user).arg(++_sessions);
    // Stored ahead of the login, so the base is already there when something reacts to the new
    // session.
    SharedPreference::saveAccountAttribute({.accountAttributeId = 1, .location = baseOne()});
    finish(_program->notifier(sessionStateProvider)
               .login(Auth{.accessToken = token, .companyId = u"C001"_s, .userId = user, .role = u"heli_cs"_s}));
    _token = token;
    _user = user;
    // Edits made from now on carry a new number, which keeps pressSave and a cancel from touching
    // those of an earlier notifier.
    ++_notifiers;
    settleLoop();
}

// Needs a session, as the token is read without a check; perform sees to that. The user's name is
// kept so that settle can sign the same user in again.
void FlightMemoModel::signOut()
{
    // The memo's notifier is made anew: what was not saved goes; what was saved still goes under its session.
    dropUnsaved(0);
    finish(_program->notifier(sessionStateProvider).logout());
    // The token is still accepted at this point. The event "expire" later makes the server refuse
    // the tokens gathered here.
    _endedTokens.append(*_token);
    _token.reset();
    ++_notifiers;
    settleLoop();
}

void FlightMemoModel::openPanel()
{
    // The callback has nothing to do. The subscription itself stands for the open panel and keeps
    // the notifier in being until closePanel drops it.
    _panel = _program->listen(currentFlightMemoNotifierProvider,
                              [](const std::optional<ApiFlightMemo> &, const std::optional<ApiFlightMemo> &) {});
    _panelOpen = true;
    ++_notifiers;
    settleLoop();
}

void FlightMemoModel::closePanel()
{
    // The notifier goes with the panel, and its unsaved edits with it.
    dropUnsaved(0);
    _panel = {};
    _panelOpen = false;
    settleLoop();
}

// Ends the program with requests still under way and starts another on the same store and server.
// In `reached` a 1 means that the request got to the server: "101" lets the first and third arrive
// and loses the second. Without the word the list is empty.
void FlightMemoModel::restart(const QString &reached)
{
    QList<bool> reaches;
    for (const QChar bit : reached) {
        reaches.append(bit == u'1');
    }
    // Read now because the flag is cleared below, and the panel is opened again only if it was
    // open before.
    const bool wasOpen = _panelOpen;
    const int ended = _server->program;
    endProgram(reaches);
    // What the ended program's writes without answer put on the server, its next run's store does not hold.
    for (const std::shared_ptr<const Request> &request : _server->requests()) {
        // An answered write is left out, as the ended program learned its result. What counts here
        // arrived without the program being told.
        if (request->program == ended && request->arrived && request->outcome != Outcome::answered) {
            _reachedAsItEnded += _putBy.value(request->number);
        }
    }
    dropUnsaved(0);
    loseUnsent();
    _panelOpen = false;
    startProgram();
    // The new program must have finished its own start before its store is compared with the
    // server.
    settleLoop();
    noteStaleAfterRestart();
    if (wasOpen && signedIn()) {
        openPanel();
    }
}

void FlightMemoModel::noteStaleAfterRestart()
{
    // A write that reached the server while the program ended had no answer: until a pull lands, the new program
    // shows the copies it took off, and an addition made then counts them.
    const std::shared_ptr<FlightMemosService> service = _program->read(flightMemosServiceProvider);
    const ApiFlightMemos stored = finish(service->fetch(baseOne()->locationId));
    // A new tick sets these stale copies apart from whatever was booked before the restart.
    ++_tick;
    for (const FlightMemo &memo : stored.flightMemos) {
        const QStringList held = viewOf(dayOf(memo.takeoffDate));
        const QStringList kept = trackedOf(memo.destinations);
        for (const QString &name : QSet<QString>(kept.cbegin(), kept.cend())) {
            // The surplus is booked copy by copy: three in the store against one in the server's
            // view give two records. When the server has as many or more, the difference is zero
            // or negative and nothing is booked.
            for (qsizetype stale = kept.count(name) - held.count(name); stale > 0; --stale) {
                _staleAfterRestart[name].append({_tick, _server->time()});
            }
        }
    }
}

// Returns before the pull has ended, since its request may be held for many events. Callers settle
// afterwards.
void FlightMemoModel::pull()
{
    const std::shared_ptr<FlightMemosService> service = _program->read(flightMemosServiceProvider);
    detach(service->sync());
}

// Waits until the program has done what follows from the last event: the store's writes and reads, the
// preferences' writes and the turns after them, until two rounds in a row change nothing the test can see.
void FlightMemoModel::settleLoop()
{
    // A change sets the count back to zero, so the rounds change, quiet, change, quiet, quiet end
    // after the fifth. A held request does not prevent rest, because it looks the same before and
    // after a round.
    int quiet = 0;
    for (int round = 0; quiet < 2; ++round) {
        if (round == kMemoModelSettleRounds) {
            qFatal("the program did not settle after %s", qPrintable(_event));
        }
        const QString before = fingerprint();
        finish(memoModelTurn(_db, _tick));
        QCoreApplication::processEvents();
        quiet = fingerprint() == before ? quiet + 1 : 0;
    }
}

// Gathers the state that settleLoop compares. A change that does not show in this text counts as
// quiet, so state that later steps wait for has to be part of it.
QString FlightMemoModel::fingerprint()
{
    QString text = u"%1/%2/%3/%4/"_s.arg(_server->requests().size())
                       .arg(_server->held().size())
                       .arg(_server->time())
                       .arg(SharedPreference::getString(PreferenceKey::kFlightMemosUpdatedAt).value_or(u"-"_s));
    // Looked at only when it exists already, so that watching the program does not bring the
    // notifier into being.
    if (_program->exists(currentFlightMemoNotifierProvider)) {
        text += memoLabel(_program->read(currentFlightMemoNotifierProvider)) + u'/';
    }
    if (_program->exists(flightMemosNotifierProvider)) {
        const AsyncValue<ApiFlightMemos> memos = _program->read(flightMemosNotifierProvider);
        text += memos.isLoading() ? u"loading/"_s : u"-/"_s;
        if (memos.value()) {
            text += text_form::toString(*memos.value());
        }
    }
    const std::shared_ptr<const Auth> session = _program->read(sessionStateProvider);
    text += session ? session->accessToken.value_or(QString()) : u"signed out"_s;
    return text + QString::number(_program->read(flightMemoSaveFailureProvider));
}

// Gives nothing when the panel is closed, when its notifier does not exist and when the notifier
// has no memo. crewEdit takes all three as a memo without entries.
std::optional<ApiFlightMemo> FlightMemoModel::shown()
{
    if (!_panelOpen || !_program->exists(currentFlightMemoNotifierProvider)) {
        return std::nullopt;
    }
    return _program->read(currentFlightMemoNotifierProvider);
}

QDate FlightMemoModel::today() const
{
    return _clock.now().toLocalTime().date();
}

// Draws one event by weight. The arguments are drawn even for events that cannot happen now, and
// the order of the draws is part of the result: a choice added in the middle gives the same seed
// another schedule.
QString FlightMemoModel::nextEvent(std::mt19937_64 &random)
{
    // Gives a number from 0 to bound - 1. A bound of zero or less counts as 1 and gives 0, which
    // keeps the draws below valid for an empty memo or an empty list of held requests.
    const auto pick = [&random](qsizetype bound) {
        return std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(bound, 1) - 1)(random);
    };
    using Choices = QList<std::pair<QString, int>>;
    // Pairs of an event and its weight. A weight of 0 leaves the event in the list but it cannot
    // be drawn.
    Choices choices;
    const std::optional<ApiFlightMemo> memo = shown();
    const qsizetype entries = memo ? memo->destinations.size() : 0;
    if (signedIn()) {
        choices += Choices{{u"pin"_s, 12},
                           {u"search"_s, 6},
                           {u"save"_s, 8},
                           {u"remark"_s, 2},
                           {u"cancel"_s, 3},
                           {u"add-base"_s, 2},
                           {u"pin-again"_s, _lastPinned ? 2 : 0}};
        // Starts at 1 because the departure base stands at 0. With four entries, pick(3) gives 0
        // to 2 and so the index is 1 to 3.
        choices.append({u"remove %1"_s.arg(1 + pick(entries - 1)), entries >= 2 ? 6 : 0});
        choices.append({u"replace %1"_s.arg(pick(entries)), entries >= 1 ? 3 : 0});
        const qsizetype from = 1 + pick(entries - 1);
        const qsizetype to = 1 + pick(entries - 1);
        choices.append({u"move %1 %2"_s.arg(from).arg(to), entries >= 3 && from != to ? 2 : 0});
        choices.append(_panelOpen ? std::pair{u"close"_s, 2} : std::pair{u"open"_s, 4});
        choices.append({u"sign-out"_s, 1});
    } else {
        choices += Choices{{u"sign-in u1"_s, 6}, {u"sign-in u2"_s, 3}};
    }
    choices += Choices{{u"hold-write"_s, 5}, {u"hold-pull"_s, 5}, {u"pull"_s, 6}};
    const QList<std::shared_ptr<const Request>> held = _server->held();
    // Of ten equal draws, 0 to 5 deliver an answer, 6 and 7 lose the reply after the server
    // applied the request, and 8 and 9 fail before that.
    const qsizetype outcome = pick(10);
    const QStringView delivered = kMemoModelOutcomes.at(outcome < 6 ? 0 : outcome < 8 ? 1 : 2).word;
    choices.append({u"deliver %1 %2"_s.arg(pick(held.size())).arg(delivered), held.isEmpty() ? 0 : 10});
    choices.append({u"arrive %1"_s.arg(pick(held.size())), held.isEmpty() ? 0 : 2});
    const std::optional<FlightMemo> onServer = _server->memoOf(today());
    const qsizetype serverEntries = onServer ? onServer->destinations.size() : 0;
    choices.append({u"other-add"_s, onServer ? 5 : 0});
    choices.append({u"other-remove %1"_s.arg(1 + pick(serverEntries - 1)), serverEntries >= 2 ? 3 : 0});
    choices.append({u"other-copy %1"_s.arg(pick(serverEntries)), serverEntries >= 1 ? 3 : 0});
    choices.append({u"other-remark"_s, onServer ? 1 : 0});
    choices.append({u"expire"_s, _endedTokens.isEmpty() ? 0 : 1});
    choices.append({u"other-delete"_s, onServer ? 1 : 0});
    choices.append({u"other-new"_s, onServer ? 0 : 4});
    // One digit for each held request of the running program, in the order of the held list.
    // Requests left from earlier programs get no digit, so the digits do not line up with the
    // indexes used by "deliver".
    QString reached;
    for (const std::shared_ptr<const Request> &request : held) {
        if (request->program == _server->program) {
            reached += pick(2) != 0 ? u'1' : u'0';
        }
    }
    // With nothing held the text ends in a space, which trimmed takes off.
    choices.append({QString(u"restart "_s + reached).trimmed(), 1});
    choices.append({u"midnight"_s, _midnights == 0 ? 1 : 0});

    int total = 0;
    for (const auto &choice : std::as_const(choices)) {
        total += choice.second;
    }
    // The draw walks along the weights. With pin 12 and search 6 at the front, a draw of 14 passes
    // pin, leaves 2, and 2 is below 6, so it is a search.
    qsizetype drawn = pick(total);
    for (const auto &choice : std::as_const(choices)) {
        if (drawn < choice.second) {
            return choice.first;
        }
        drawn -= choice.second;
    }
    // The draw is smaller than the sum of the weights, so the loop above has already returned.
    return u"pull"_s;
}

// Carries out one event from its text and logs what came of it. An event that does not fit the
// present state does nothing or logs why, so a schedule can still be run after some of its events
// are taken out.
void FlightMemoModel::perform(const QString &event)
{
    // The log gets its line at the end, so its size plus one is this event's number.
    _event = u"%1 \"%2\""_s.arg(_log.size() + 1).arg(event);
    const QStringList words = event.split(u' ', Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    QString did;
    if (verb == u"hold-write") {
        _server->holdNextWrite();
    } else if (verb == u"hold-pull") {
        _server->holdNextPull();
    } else if (verb == u"pull") {
        pull();
    } else if (verb == u"deliver" || verb == u"arrive") {
        const QList<std::shared_ptr<const Request>> held = _server->held();
        if (held.isEmpty()) {
            did = u"nothing held"_s;
        } else {
            const qsizetype index = indexOf(words.value(1), 0, held.size());
            did = requestLabel(*held.at(index));
            if (verb == u"arrive") {
                _server->arrive(index);
            } else {
                _server->deliver(index, outcomeNamed(words.value(2)));
                did += u' ' + words.value(2);
            }
        }
    } else if (verb == u"other-add") {
        did = otherAdd();
    } else if (verb == u"other-remove") {
        did = otherRemove(words.value(1).toInt());
    } else if (verb == u"other-copy") {
        did = otherCopy(words.value(1).toInt());
    } else if (verb == u"other-remark") {
        did = otherRemark();
    } else if (verb == u"expire") {
        // The server no longer takes the tokens of the sessions that have ended.
        for (const QString &token : std::as_const(_endedTokens)) {
            _server->refusedTokens.insert(token);
        }
        did = _endedTokens.join(u' ');
    } else if (verb == u"other-new") {
        did = otherNewMemo();
    } else if (verb == u"other-delete") {
        did = otherDelete();
    } else if (verb == u"restart") {
        restart(words.value(1));
    } else if (verb == u"midnight") {
        ++_midnights;
        const QDateTime now = _clock.now();
        // Thirty seconds into the next local day, so from 23:50 the clock moves on by ten and a
        // half minutes. The start of the day is asked from the date, which also holds on days that
        // are not 24 hours long.
        const QDateTime next = now.toLocalTime().date().addDays(1).startOfDay().addSecs(30);
        _clock.advance(std::chrono::milliseconds(now.msecsTo(next)));
        did = today().toString(Qt::ISODate);
    } else if (verb == u"sign-in") {
        if (signedIn()) {
            did = u"already signed in"_s;
        } else {
            signIn(words.value(1, u"u1"_s));
            did = *_token;
        }
    } else if (!signedIn()) {
        // The events tested above this work without a session too; those below need one.
        did = u"signed out"_s;
    } else if (verb == u"sign-out") {
        // Taken before signOut, which clears the token.
        did = *_token;
        signOut();
    } else if (verb == u"close") {
        if (_panelOpen) {
            closePanel();
        }
    } else if (verb == u"open") {
        if (!_panelOpen) {
            openPanel();
        }
    } else {
        if (!_panelOpen) {
            // The pin or the panel brings the memo.
            openPanel();
        }
        CurrentFlightMemoNotifier &memo = _program->notifier(currentFlightMemoNotifierProvider);
        const qsizetype entries = memo.state() ? memo.state()->destinations.size() : 0;
        if (!memo.state()) {
            did = u"no memo"_s;
        } else if (verb == u"pin" || verb == u"search") {
            did = crewAdd(verb == u"pin", std::nullopt);
        } else if (verb == u"pin-again") {
            did = _lastPinned ? crewAdd(true, _lastPinned) : u"nothing pinned yet"_s;
        } else if (verb == u"add-base") {
            did = addBase();
        } else if (verb == u"save") {
            pressSave();
        } else if (verb == u"remark") {
            const QString remark = u"備考%1"_s.arg(++_remarkCount);
            memo.updateRemark(remark);
            // A later remark of the same notifier takes the place of an unsaved one.
            _remarks.removeIf([this](const Remark &unsaved) {
                return unsaved.state == Edit::State::unsaved && unsaved.notifier == _notifiers;
            });
            _remarks.append({.text = remark,
                             .day = dayOf(memo.state()->takeoffDate),
                             .notifier = _notifiers,
                             .event = _event,
                             .session = *_token});
            did = remark;
        } else if (verb == u"cancel") {
            // Only this notifier's unsaved edits: what was saved still goes.
            memo.canceled();
            dropUnsaved(_notifiers);
            did = memoLabel(shown());
        } else if (verb == u"remove") {
            if (entries >= 2) {
                // The entry at 0 is left alone, as it is the departure. A copy of the chosen entry
                // goes along so that the notifier can compare it with what stands at the index.
                const qsizetype index = indexOf(words.value(1), 1, entries);
                const Destination entry = memo.state()->destinations.at(index);
                did = crewEdit([&memo, index, entry] { (void)memo.removeIfUnchanged(index, entry); });
            }
        } else if (verb == u"replace") {
            if (entries >= 1) {
                // Here the departure can be chosen as well. When both names are tracked, crewEdit
                // books a replacement as one removal and one addition.
                const qsizetype index = indexOf(words.value(1), 0, entries);
                const Destination entry = crewEntry(++_crewEntries);
                did = crewEdit([&memo, index, entry] {
                    memo.updateDestinationCommon(index, entry.rendezvousPointName, entry.latitude, entry.longitude);
                });
            }
        } else if (verb == u"move") {
            if (entries >= 3) {
                const qsizetype from = indexOf(words.value(1), 1, entries);
                const qsizetype to = indexOf(words.value(2), 1, entries);
                // Both entries are copied first, because the first update overwrites the place
                // that the second one would read from.
                const Destination a = memo.state()->destinations.at(from);
                const Destination b = memo.state()->destinations.at(to);
                did = crewEdit([&memo, from, to, a, b] {
                    memo.updateDestinationCommon(from, b.rendezvousPointName, b.latitude, b.longitude);
                    memo.updateDestinationCommon(to, a.rendezvousPointName, a.latitude, a.longitude);
                });
                did += u" %1 <-> %2"_s.arg(a.rendezvousPointName, b.rendezvousPointName);
                // Each entry is put in the other's place (two replacements): on a memo shown older than the server's,
                // that puts back an entry whose copy the server no longer has. The book follows neither after it.
                for (const Destination &moved : {a, b}) {
                    // A swap leaves the number of copies of each name as it was, so crewEdit finds
                    // no difference and the placements are booked here. Two equal entries change
                    // nothing by trading places and are skipped.
                    if (isTracked(moved.rendezvousPointName) && a != b) {
                        recordEdit(Edit::Kind::placement, moved.rendezvousPointName, dayOf(memo.state()->takeoffDate),
                                   0);
                    }
                }
            }
        }
    }
    settleLoop();
    // Read after settling, since the program may give up an entry only while it reacts to the
    // event.
    if (!_givenUp.isEmpty()) {
        did += u" (given up: "_s + _givenUp.join(u' ') + u')';
        _givenUp.clear();
    }
    _log.append(did.isEmpty() ? event : event + u"  -> "_s + did);
}

QString FlightMemoModel::crewAdd(bool byPin, std::optional<Destination> again)
{
    CurrentFlightMemoNotifier &memo = _program->notifier(currentFlightMemoNotifierProvider);
    // Pinning again uses the very same entry and so makes a second copy. Otherwise the counter
    // gives a new entry, and its number stays used up even when the memo refuses the addition.
    const Destination entry = again ? *again : crewEntry(++_crewEntries);
    bool added = false;
    // The base and the entry are added within one edit, so a single comparison of before and after
    // covers both.
    QString did = crewEdit([&memo, &added, byPin, entry] {
        // As the pin and the detail do: the base first on an empty memo.
        if (memo.state()->destinations.isEmpty()) {
            const Destination base = departureEntry();
            (void)memo.addDestinationToLastCommon(base.rendezvousPointName, base.latitude, base.longitude);
        }
        if (byPin) {
            added = memo.addDestinationToLastCommon(entry.rendezvousPointName, entry.latitude, entry.longitude);
        } else {
            RendezvousPoint point;
            point.rendezvousPointName = entry.rendezvousPointName;
            point.latitude = entry.latitude;
            point.longitude = entry.longitude;
            added = memo.addDestinationToLast(point);
        }
    });
    if (!added) {
        did += u" (full: " + entry.rendezvousPointName + u" refused)";
    }
    if (byPin) {
        // The map's pin saves at once.
        _lastPinned = entry;
        // Comes after crewEdit, because saving marks the edits already in the book. Called
        // earlier, it would leave the new entry unsaved there. The save also happens when the memo
        // was full.
        pressSave();
    }
    return did;
}

QString FlightMemoModel::addBase()
{
    // "基地を追加": the base again, as the return entry (on an empty memo first as the departure entry too).
    CurrentFlightMemoNotifier &memo = _program->notifier(currentFlightMemoNotifierProvider);
    const Destination base = departureEntry();
    bool added = false;
    // On an empty memo the base is added twice, and `added` tells of the second one alone.
    const QString did = crewEdit([&memo, &base, &added] {
        if (memo.state()->destinations.isEmpty()) {
            (void)memo.addDestinationToLastCommon(base.rendezvousPointName, base.latitude, base.longitude);
        }
        added = memo.addDestinationToLastCommon(base.rendezvousPointName, base.latitude, base.longitude);
    });
    return added ? did : did + u" (full)"_s;
}

// Runs an edit and books what it did by comparing the memo shown before and after, not by trusting
// the edit's own result. An addition that the memo refused therefore leaves no record.
QString FlightMemoModel::crewEdit(const std::function<void()> &edit)
{
    const std::optional<ApiFlightMemo> before = shown();
    edit();
    const std::optional<ApiFlightMemo> after = shown();
    // Equal entries count as copies: a second copy is an addition too.
    const QStringList was = trackedOf(before);
    const QStringList now = trackedOf(after);
    // Where the memo first differs: an added copy there follows the entry before it.
    const QStringList wasAll = before ? namesOf(before->destinations) : QStringList();
    const QStringList nowAll = after ? namesOf(after->destinations) : QStringList();
    qsizetype changedAt = 0;
    // Counts the entries that both lists share from the start. From [base, A] to [base, A, B] this
    // gives 2, the old length, which marks B as appended.
    while (changedAt < std::min(wasAll.size(), nowAll.size()) && wasAll.at(changedAt) == nowAll.at(changedAt)) {
        ++changedAt;
    }
    QStringList names = was + now;
    names.removeDuplicates();
    QStringList did;
    for (const QString &name : std::as_const(names)) {
        const auto copies = static_cast<int>(now.count(name));
        // Moves one copy at a time from the old count to the new one. From one copy to three it
        // books additions with the counts 2 and 3; from two to none it books removals with 1 and
        // 0.
        for (int change = static_cast<int>(was.count(name)); change != copies; change += change < copies ? 1 : -1) {
            const bool added = change < copies;
            // The day comes from the side that holds the copy: the memo after an addition, the
            // memo before a removal. That side has a memo, because the name was found in it.
            recordEdit(added ? Edit::Kind::addition : Edit::Kind::removal, name,
                       dayOf((added ? after : before)->takeoffDate), added ? change + 1 : change - 1);
            // An entry appended follows the one that was last: where the crew put it.
            if (added && changedAt > 0 && changedAt == wasAll.size() && nowAll.size() == wasAll.size() + 1 &&
                nowAll.value(changedAt) == name) {
                // Set only when exactly one entry was put at the end of a memo that had some. On
                // an empty memo the base and the entry come together, and no predecessor is noted.
                _edits.last().follows = nowAll.at(changedAt - 1);
            }
            did.append((added ? u"+"_s : u"-"_s) + name);
        }
    }
    return did.join(u' ');
}

// Books the unsaved edits of the present notifier as saved and then starts the save. The book
// comes first because the save may send its request within the call, and the model is told of
// requests as they are sent.
void FlightMemoModel::pressSave()
{
    ++_tick;
    // A memo already at its limit on the server may have no room for what this save adds, so the
    // tick is noted for the day.
    if (const std::optional<FlightMemo> onServer = _server->memoOf(today());
        onServer && onServer->destinations.size() >= kMaxFlightMemoEntries) {
        _fullAt[today()].append(_tick);
    }
    for (Edit &edit : _edits) {
        // Edits of earlier notifiers are left out, as this notifier does not hold them and its
        // save cannot carry them.
        if (edit.state == Edit::State::unsaved && edit.notifier == _notifiers) {
            edit.state = Edit::State::saved;
            edit.savedAt = _tick;
        }
    }
    for (Remark &remark : _remarks) {
        if (remark.state == Edit::State::unsaved && remark.notifier == _notifiers) {
            remark.state = Edit::State::saved;
            remark.savedAt = _tick;
        }
    }
    // Not waited for, since the request may be held until a later event delivers it.
    detach(_program->notifier(currentFlightMemoNotifierProvider).updateFlightMemo());
}

// Brings the program and the server to rest at the end of a schedule: held requests go first, then
// a session and a panel are made sure of, and a save and a pull follow.
void FlightMemoModel::settle()
{
    _event = u"settle"_s;
    // Repeated because a released reply can lead the program to send a further request, which may
    // be held in its turn.
    while (!_server->held().isEmpty()) {
        _server->releaseAll();
        settleLoop();
    }
    _server->releaseAll();
    if (!signedIn()) {
        // The last user signs in again, so that what is still waiting under that user's name can
        // go.
        signIn(_user.isEmpty() ? u"u1"_s : _user);
    }
    if (!_panelOpen) {
        openPanel();
    }
    // 保存 once in a panel with nothing unsaved: every outbox of the base goes.
    if (_program->read(currentFlightMemoNotifierProvider)) {
        // The program drops its unsaved edits and the book must do the same, or it would expect
        // entries that were not sent.
        _program->notifier(currentFlightMemoNotifierProvider).canceled();
        dropUnsaved(_notifiers);
        _log.append(u"settle: 保存"_s);
        // With the held requests released, this save can be waited for to its end, unlike the one
        // in pressSave.
        finish(_program->notifier(currentFlightMemoNotifierProvider).updateFlightMemo());
        settleLoop();
    }
    const std::shared_ptr<FlightMemosService> service = _program->read(flightMemosServiceProvider);
    (void)finish(service->sync());
    if (_program->exists(flightMemosNotifierProvider)) {
        // Reloaded after the pull, so that the list shows what the store holds by then. A list
        // nobody has opened is not created for this.
        finish(_program->notifier(flightMemosNotifierProvider).reload());
    }
    settleLoop();
}

} // namespace hv::test
