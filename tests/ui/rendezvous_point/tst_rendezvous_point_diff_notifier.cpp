// The rendezvous-point pull through the program's own repository against a scripted server, with the real
// store and preferences; the attachments through a fake download that records what was stored when it ran.
#include <memory>
#include <optional>

#include <QTest>

#include "common/constant/preference_key.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_read_providers.h"
#include "model/repository/attachment_download.h"
#include "model/repository/rendezvous_point_files_repository.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/change_list_pull_rig.h"
#include "support/gate.h"
#include "support/toy_schema.h"
#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"

using namespace Qt::StringLiterals;
using hv::ProviderContainer;
using hv::RendezvousPoint;
using hv::test::awaitTask;
using hv::test::ReplyScript;
namespace Key = hv::PreferenceKey;

namespace {

// Points as "id:name", in id order.
using Stored = QStringList;

std::shared_ptr<RendezvousPoint> point(qint64 id, const QString &name)
{
    return std::make_shared<RendezvousPoint>(
        RendezvousPoint{.rendezvousPointId = id, .rendezvousPointName = name, .locationName = u"L"_s});
}

// Changes point 1 (with a reference file and a photo), adds point 2, deletes point 3 and an id nobody stores.
const QByteArray kChanges =
    R"({"rendezvousPoints":[{"rendezvousPointId":1,"rendezvousPointName":"changed","locationName":"L",)"
    R"("referenceFiles":[{"fileId":"f1","url":"https://files.test/f1/a.pdf","fileName":"a.pdf"}],)"
    R"("vicinityPhotoFiles":[{"fileId":"p1","url":"https://files.test/p1/b.jpg","fileName":"b.jpg"}]},)"
    R"({"rendezvousPointId":2,"rendezvousPointName":"new","locationName":"L"}],)"
    R"("deletedIds":[3,99],"latestUpdatedAt":"t1"})";

std::optional<QString> storedTime()
{
    return hv::SharedPreference::getString(Key::kRendezvousPointUpdatedAt);
}

Stored namesOf(const QList<std::shared_ptr<RendezvousPoint>> &points)
{
    Stored names;
    for (const std::shared_ptr<RendezvousPoint> &p : points) {
        names.append(u"%1:%2"_s.arg(p->rendezvousPointId.value_or(-1)).arg(p->rendezvousPointName.value_or(QString())));
    }
    return names;
}

// Each download as "<url> rows=<stored points> time=<stored change time>", so a test sees when it ran.
QStringList *downloads = nullptr;
const std::shared_ptr<hv::LocalDb> *database = nullptr;
// When set, each download waits for it after it is recorded.
hv::test::Gate *held = nullptr;

class RecordingFiles final : public hv::RendezvousPointFilesRepository
{
public:
    QCoro::Task<void> fetchFiles(QString url, QString path) override
    {
        Q_UNUSED(path)
        const QList<std::shared_ptr<RendezvousPoint>> points = co_await (*database)->read(
            [](hv::ReadTxn &txn) { return txn.collection(hv::rendezvousPointSchema()).query().findAll(); });
        downloads->append(u"%1 rows=%2 time=%3"_s.arg(url, namesOf(points).join(u','), storedTime().value_or(u"-"_s)));
        if (held) {
            co_await *held;
        }
        throw hv::AttachmentFetchError();
    }
};

} // namespace

class TestRendezvousPointDiffNotifier final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ChangeListPullRig> _rig;
    QStringList _downloads;

    hv::RendezvousPointDiffNotifier &notifier()
    {
        return _rig->container().notifier(hv::rendezvousPointDiffNotifierProvider);
    }

    Stored stored()
    {
        return namesOf(awaitTask(_rig->db()->read(
            [](hv::ReadTxn &txn) { return txn.collection(hv::rendezvousPointSchema()).query().findAll(); })));
    }

    Stored mapSees() { return namesOf(hv::test::awaitProvider(_rig->container(), hv::rendezvousPointProvider)); }

    QByteArray lastQuery() const { return _rig->lastQuery(); }

private slots:
    void init()
    {
        _downloads.clear();
        downloads = &_downloads;
        _rig.emplace(Key::kRendezvousPointUpdatedAt,
                     std::vector{hv::rendezvousPointFilesRepositoryProvider.overrideWith(
                         [](hv::Ref) -> std::shared_ptr<hv::RendezvousPointFilesRepository> {
                             return std::make_shared<RecordingFiles>();
                         })});
        database = &_rig->db();
        awaitTask(_rig->db()->write([](hv::WriteTxn &txn) {
            txn.collection(hv::rendezvousPointSchema()).putAll({point(1, u"a"_s), point(3, u"c"_s)});
        }));
        _rig->server().setDefault(ReplyScript::json(200, kChanges));
    }

    void cleanup()
    {
        _rig.reset();
        held = nullptr;
        downloads = nullptr;
        database = nullptr;
    }

    // The pull asks from the stored time ("" on the wire when none is stored), stores the changes, reloads the
    // map's list, fetches the changed points' reference files and then their photos against the stored rows,
    // and only then stores the reply's change time ("" when it has none), which the next pull sends.
    void theReplyIsAppliedAsItStands_data()
    {
        QTest::addColumn<std::optional<QString>>("time");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Stored>("points");
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QString>("newTime");
        const QString after = u" rows=1:changed,2:new time=t0"_s;
        QTest::newRow("changes and deletions")
            << std::optional<QString>(u"t0"_s) << kChanges << Stored{u"1:changed"_s, u"2:new"_s}
            << QStringList{u"https://files.test/f1/a.pdf"_s + after, u"https://files.test/p1/b.jpg"_s + after}
            << u"t1"_s;
        QTest::newRow("no change time stored")
            << std::optional<QString>() << QByteArray(R"({"rendezvousPoints":[],"latestUpdatedAt":"t1"})")
            << Stored{u"1:a"_s, u"3:c"_s} << QStringList() << u"t1"_s;
        QTest::newRow("no deletions, no change time")
            << std::optional<QString>(u"t0"_s)
            << QByteArray(R"({"rendezvousPoints":[{"rendezvousPointId":2,"rendezvousPointName":"new"}]})")
            << Stored{u"1:a"_s, u"2:new"_s, u"3:c"_s} << QStringList() << QString();
    }
    void theReplyIsAppliedAsItStands()
    {
        QFETCH(std::optional<QString>, time);
        QFETCH(QByteArray, reply);
        QFETCH(Stored, points);
        QFETCH(QStringList, fetched);
        QFETCH(QString, newTime);
        if (time) {
            _rig->storeTime(*time);
        }
        QCOMPARE(mapSees(), (Stored{u"1:a"_s, u"3:c"_s}));
        _rig->server().setDefault(ReplyScript::json(200, reply));
        awaitTask(notifier().fetchRendezvousPointsDiff());

        const hv::test::HttpRequestRecord &request = _rig->server().requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/heli/api/v1/rendezvous-points/diff"));
        QCOMPARE(request.rawQuery, "updatedAt=" + time.value_or(QString()).toUtf8());
        QCOMPARE(stored(), points);
        QCOMPARE(mapSees(), points);
        QCOMPARE(_downloads, fetched);
        QCOMPARE(storedTime(), std::optional<QString>(newTime));
        const auto &state = _rig->container().read(hv::rendezvousPointDiffNotifierProvider);
        QVERIFY(state.hasValue() && !state.hasError() && !state.isLoading());

        awaitTask(notifier().fetchRendezvousPointsDiff());
        QCOMPARE(lastQuery(), "updatedAt=" + newTime.toUtf8());
    }

    // A pull started while another is on its way waits for it, and then sends the time the first stored.
    void aSecondPullWaitsForTheFirst()
    {
        _rig->secondPullWaitsForTheFirst([this] { return notifier().fetchRendezvousPointsDiff(); }, kChanges,
                                         R"({"rendezvousPoints":[],"latestUpdatedAt":"t2"})");
        QCOMPARE(stored(), (Stored{u"1:changed"_s, u"2:new"_s}));
    }

    // The program closes while a reference file downloads: the pull ends with that pass, and the photos are not
    // fetched through the closed container.
    void closingDuringTheAttachmentsEndsThePull()
    {
        hv::test::Gate gate;
        held = &gate;
        QCoro::Task<> pull = notifier().fetchRendezvousPointsDiff();
        QTRY_COMPARE(_downloads.size(), 1);
        _rig->closeContainer();
        gate.open();
        awaitTask(std::move(pull));
        QCOMPARE(_downloads, QStringList{u"https://files.test/f1/a.pdf rows=1:changed,2:new time=-"_s});
    }

    // A failed request, an unreadable reply or a refused write leaves the points and the change time as they
    // were; a refused attachment pass keeps the change time (the points are stored by then). Either way the
    // next pull asks for the same changes, and the state is the error.
    void aFailureKeepsTheChangeTime_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Stored>("points");
        const Stored before{u"1:a"_s, u"3:c"_s};
        QTest::newRow("server error") << u"500"_s << before;
        QTest::newRow("unreadable reply") << u"text"_s << before;
        QTest::newRow("refused write") << u"write"_s << before;
        QTest::newRow("refused file row") << u"pass"_s << Stored{u"1:changed"_s, u"2:new"_s};
    }
    void aFailureKeepsTheChangeTime()
    {
        QFETCH(QString, fault);
        QFETCH(Stored, points);
        _rig->storeTime(u"t0"_s);
        if (fault == u"500"_s) {
            _rig->server().setDefault(ReplyScript::json(500, "{}"));
        } else if (fault == u"text"_s) {
            _rig->server().setDefault(ReplyScript::json(200, "not json"));
        } else if (fault == u"write"_s) {
            hv::test::rawExecute(_rig->db()->path(), R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "RendezvousPoint"
                                                 WHEN NEW."id" = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END)");
        } else {
            hv::test::rawExecute(_rig->db()->path(), R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "RendezvousPointFile"
                                                 BEGIN SELECT RAISE(ABORT, 'refused'); END)");
        }
        awaitTask(notifier().fetchRendezvousPointsDiff());
        QCOMPARE(_rig->server().requests().size(), 1);
        QVERIFY(_rig->container().read(hv::rendezvousPointDiffNotifierProvider).hasError());
        QCOMPARE(stored(), points);
        QCOMPARE(mapSees(), points);
        QCOMPARE(storedTime(), std::optional<QString>(u"t0"_s));

        awaitTask(notifier().fetchRendezvousPointsDiff());
        QCOMPARE(lastQuery(), QByteArray("updatedAt=t0"));
    }
};

QTEST_MAIN(TestRendezvousPointDiffNotifier)
#include "tst_rendezvous_point_diff_notifier.moc"
