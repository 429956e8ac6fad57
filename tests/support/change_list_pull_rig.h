#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QPromise>
#include <QString>
#include <QTest>

#include "model/api/app_dio.h"
#include "model/local_db/isar_provider.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/scripted_http_server.h"

namespace hv::test {

// A change-list pull's world: the program's own client against a scripted server, with the real store and
// preferences, and the change time stored under `changeTimeKey`. `overrides` adds to the client and the
// folders.
class ChangeListPullRig final
{
public:
    ChangeListPullRig(QStringView changeTimeKey, std::vector<ProviderOverride> overrides)
        : _changeTimeKey(changeTimeKey.toString())
    {
        _fixture.emplace();
        _clock.emplace();
        _server = std::make_unique<ScriptedHttpServer>();
        AppFixture::useServers(_server->origin(), _server->origin());
        SessionAccess session{[] { return std::make_shared<const Auth>(Auth{.accessToken = QStringLiteral("t")}); },
                              []() -> QCoro::Task<void> { co_return; }};
        overrides.push_back(dioProvider.overrideWithValue(AppDio::create(std::move(session))));
        overrides.push_back(directoriesProvider.overrideWithValue(
            std::static_pointer_cast<const Directories>(_fixture->directories())));
        _container.emplace(*_clock, std::move(overrides), [](int, const std::exception_ptr &) { return std::nullopt; });
        _db = awaitProvider(*_container, isarProvider);
    }
    ~ChangeListPullRig()
    {
        _db.reset();
        _container.reset();
        _server.reset();
        _clock.reset();
        _fixture.reset();
    }
    Q_DISABLE_COPY_MOVE(ChangeListPullRig)

    ScriptedHttpServer &server() { return *_server; }
    ProviderContainer &container() { return *_container; }
    const std::shared_ptr<LocalDb> &db() const { return _db; }
    AppFixture &fixture() { return *_fixture; }
    // Ends the container as the program's close does; the store and the server stay.
    void closeContainer() { _container.reset(); }

    [[nodiscard]] std::optional<QString> storedTime() const { return SharedPreference::getString(_changeTimeKey); }
    void storeTime(const QString &time) const { awaitTask(SharedPreference::setString(_changeTimeKey, time)); }
    [[nodiscard]] QByteArray lastQuery() const { return _server->requests().last().rawQuery; }

    // With "t0" stored, starts two pulls at once while the server holds the first reply: the second sends
    // nothing until the first has answered `firstReply` (its change time "t1"), then asks from "t1" and stores
    // the "t2" of `secondReply`. Uses QTest checks: call it from a test function.
    void secondPullWaitsForTheFirst(const std::function<QCoro::Task<>()> &pull, const QByteArray &firstReply,
                                    const QByteArray &secondReply)
    {
        storeTime(QStringLiteral("t0"));
        QPromise<ReplyScript> held;
        ReplyScript first;
        first.later = std::make_shared<QFuture<ReplyScript>>(held.future());
        _server->enqueue(std::move(first));
        _server->setDefault(ReplyScript::json(200, secondReply));

        QCoro::Task<> firstPull = pull();
        QCoro::Task<> secondPull = pull();
        QVERIFY(QTest::qWaitFor([this] { return _server->requests().size() == 1; }));
        // Time enough for a second request to arrive, were it sent.
        QTest::qWait(200);
        QCOMPARE(_server->requests().size(), 1);

        held.start();
        held.addResult(ReplyScript::json(200, firstReply));
        held.finish();
        awaitTask(std::move(firstPull));
        awaitTask(std::move(secondPull));
        QCOMPARE(_server->requests().size(), 2);
        QCOMPARE(_server->requests().at(1).rawQuery, QByteArray("updatedAt=t1"));
        QCOMPARE(storedTime(), std::optional<QString>(QStringLiteral("t2")));
    }

private:
    QString _changeTimeKey;
    std::optional<AppFixture> _fixture;
    std::optional<FakeClock> _clock;
    std::unique_ptr<ScriptedHttpServer> _server;
    std::optional<ProviderContainer> _container;
    std::shared_ptr<LocalDb> _db;
};

} // namespace hv::test
