// The caution pull through the program's own repository against a scripted server, with the real store
// and preferences: from the map's edit and delete actions, and on its own.
#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "common/constant/preference_key.h"
#include "common/constant/user_role.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_read_providers.h"
#include "platform/connectivity_source.h"
#include "state/connectivity_state.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/change_list_pull_rig.h"
#include "support/navigator_window.h"
#include "support/toy_schema.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/caution/caution_diff_notifier.h"
#include "ui/caution/delete_caution_page.h"
#include "ui/caution/detail_caution_page.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/map/map_page.h"
#include "ui/map/marker/map_marker_detail.h"

using namespace Qt::StringLiterals;
using hv::Caution;
using hv::DialogActionType;
using hv::ProviderContainer;
using hv::test::awaitTask;
using hv::test::ReplyScript;
namespace Key = hv::PreferenceKey;

namespace {

// Cautions as "id:name", in id order.
using Stored = QStringList;

// What the caution form answers when the edit action opens it.
DialogActionType formAnswer = DialogActionType::cancel;

// Takes the place of the real form's opener: it opens no page and finishes at once, so the edit
// action gets its answer without any input.
QCoro::Task<std::optional<DialogActionType>> answerForm(ProviderContainer &, hv::Navigator &, hv::CautionPageType,
                                                        std::shared_ptr<const Caution>)
{
    // Read when the edit action calls it, so a test may set the answer at any time before
    // triggering the action.
    co_return formAnswer;
}

// Only the id and the name are set, the two parts that the "id:name" texts compare.
std::shared_ptr<Caution> caution(qint64 id, const QString &name)
{
    return std::make_shared<Caution>(Caution{.cautionId = id, .cautionName = name});
}

// Changes caution 1, adds caution 2, deletes caution 3 and an id nobody stores.
const QByteArray kChanges =
    R"({"cautions":[{"cautionId":1,"cautionName":"changed"},{"cautionId":2,"cautionName":"new"}],)"
    R"("deletedIds":[3,99],"latestUpdatedAt":"t1"})";

} // namespace

// Lets the answer be a column of the data table below; the macro has to stand at global scope.
Q_DECLARE_METATYPE(DialogActionType)

class TestCautionDiffNotifier final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ChangeListPullRig> _rig;

    // For the tests that pull directly. theMapsActionsPullAfterAChange does not use it: there the
    // map's actions must reach the notifier on their own, and its cancelled rows check that the
    // provider does not even exist.
    hv::CautionDiffNotifier &notifier() { return _rig->container().notifier(hv::cautionDiffNotifierProvider); }

    // Reads the collection itself in a read transaction, not through the provider the markers use,
    // so a list that failed to reload cannot hide what was written.
    Stored stored()
    {
        const QList<std::shared_ptr<Caution>> cautions = awaitTask(
            _rig->db()->read([](hv::ReadTxn &txn) { return txn.collection(hv::cautionSchema()).query().findAll(); }));
        return namesOf(cautions);
    }

    // Turns caution 1 named "a" into "1:a". A missing id becomes -1 and a missing name an empty
    // text, so an incomplete row shows up as a difference in the comparison.
    static Stored namesOf(const QList<std::shared_ptr<Caution>> &cautions)
    {
        Stored names;
        for (const std::shared_ptr<Caution> &c : cautions) {
            names.append(u"%1:%2"_s.arg(c->cautionId.value_or(-1)).arg(c->cautionName.value_or(QString())));
        }
        return names;
    }

    // The list as the provider gives it to the markers. Asking before and after a pull shows
    // whether the pull made it load again.
    Stored markersSee() { return namesOf(hv::test::awaitProvider(_rig->container(), hv::cautionsProvider)); }

    std::optional<QString> storedTime() const { return _rig->storedTime(); }
    QByteArray lastQuery() const { return _rig->lastQuery(); }

private slots:
    void init()
    {
        // The answer lives outside the test object, so the last row's value would otherwise carry
        // over.
        formAnswer = DialogActionType::cancel;
        // The override goes in while the rig builds its container, before anything can ask for the
        // real form. The key names the preference that storeTime() and storedTime() work on.
        _rig.emplace(Key::kCautionUpdatedAt, std::vector{hv::addModifyCautionPageProvider.overrideWithValue(
                                                 hv::AddModifyCautionOpener(&answerForm))});
        // Every test starts from "1:a" and "3:c". Applying kChanges to them gives "1:changed" and
        // "2:new": 1 is replaced, 2 added, 3 deleted, and 99 matches nothing.
        awaitTask(_rig->db()->write([](hv::WriteTxn &txn) {
            txn.collection(hv::cautionSchema()).putAll({caution(1, u"a"_s), caution(3, u"c"_s)});
        }));
        _rig->server().setDefault(ReplyScript::json(200, kChanges));
    }

    void cleanup() { _rig.reset(); }

    // The caution detail's edit (when the form reports a save) and delete (when the deletion reports one)
    // pull once with the stored change time, "" when none is stored; the markers' list reloads with the
    // changes, and the reply's time is stored. Anything else pulls nothing.
    void theMapsActionsPullAfterAChange_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<DialogActionType>("answer");
        QTest::addColumn<std::optional<QString>>("time");
        QTest::addColumn<bool>("pulls");
        QTest::addColumn<QByteArray>("query");
        const std::optional<QString> none;
        const std::optional<QString> t0(u"t0"_s);
        // Without a stored time the parameter is still sent, with an empty value.
        QTest::newRow("edit saved, no change time")
            << u"edit"_s << DialogActionType::add << none << true << QByteArray("updatedAt=");
        QTest::newRow("edit saved") << u"edit"_s << DialogActionType::add << t0 << true << QByteArray("updatedAt=t0");
        QTest::newRow("edit cancelled") << u"edit"_s << DialogActionType::cancel << t0 << false << QByteArray();
        QTest::newRow("deleted") << u"delete"_s << DialogActionType::delete_ << t0 << true
                                 << QByteArray("updatedAt=t0");
        QTest::newRow("deletion cancelled") << u"delete"_s << DialogActionType::cancel << t0 << false << QByteArray();
    }
    void theMapsActionsPullAfterAChange()
    {
        QFETCH(QString, entry);
        QFETCH(DialogActionType, answer);
        QFETCH(std::optional<QString>, time);
        QFETCH(bool, pulls);
        QFETCH(QByteArray, query);
        // Without a time the preference stays unset, which is a different start from a stored
        // empty text.
        if (time) {
            _rig->storeTime(*time);
        }
        formAnswer = answer;
        // Loads the markers' list before the change. Without this the check at the end would be a
        // first load and would pass even if the pull never refreshed the list.
        QCOMPARE(markersSee(), (Stored{u"1:a"_s, u"3:c"_s}));

        hv::test::NavigatorWindow window;
        QVERIFY(window.isActive());
        auto *page = new QWidget;
        auto *map = new QWidget(page);
        window.navigator().open(page, hv::RouteOptions::page());
        _rig->container().set(hv::map_page::userRoleProvider, hv::UserRole::cs);
        _rig->container().set(hv::connectivityResultProvider, hv::ConnectivityResult::wifi);
        hv::showCautionDetail(map, _rig->container(), *caution(1, u"a"_s));
        auto *detail = window.top()->findChild<hv::DetailCautionPage *>();
        QVERIFY(detail);
        // The row's entry is the object name of the action, "edit" or "delete".
        detail->findChild<QAction *>(entry)->trigger();
        // The deletion page is the real one, so it is closed from here with the row's answer. Its
        // own button is never pressed and no DELETE goes out, which is why exactly one request,
        // the pull, is expected below.
        if (entry == u"delete"_s) {
            QVERIFY(QTest::qWaitFor([&] { return window.routesShowing<hv::DeleteCautionPage>() == 1; }));
            window.navigator().close(window.top(), answer);
        }

        if (!pulls) {
            // There is no event to wait for when nothing should happen. A few turns of the event
            // loop give a wrongly started pull the chance to show itself.
            for (int turn = 0; turn < 5; ++turn) {
                QCoreApplication::processEvents();
            }
            QVERIFY(_rig->server().requests().isEmpty());
            // Stronger than the missing request: a cancelled action does not even create the
            // notifier.
            QVERIFY(!_rig->container().exists(hv::cautionDiffNotifierProvider));
            QCOMPARE(storedTime(), time);
            return;
        }
        // The edit and delete actions return no task to await, so the new change time serves as
        // the sign that the pull is through.
        QVERIFY(QTest::qWaitFor([this] { return storedTime() == u"t1"_s; }));
        QCOMPARE(_rig->server().requests().size(), 1);
        const hv::test::HttpRequestRecord &request = _rig->server().requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/heli/api/v1/cautions/diff"));
        QCOMPARE(request.rawQuery, query);
        QCOMPARE(stored(), (Stored{u"1:changed"_s, u"2:new"_s}));
        // The same list as was loaded before the action, now with the changes, so it was loaded
        // again.
        QCOMPARE(markersSee(), (Stored{u"1:changed"_s, u"2:new"_s}));
        const auto &state = _rig->container().read(hv::cautionDiffNotifierProvider);
        QVERIFY(state.hasValue() && !state.hasError() && !state.isLoading());
    }

    // Missing deletions delete nothing; a missing change time is stored as "", which the next pull sends.
    void theReplyIsAppliedAsItStands_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Stored>("cautions");
        QTest::addColumn<QString>("time");
        QTest::newRow("changes and deletions") << kChanges << Stored{u"1:changed"_s, u"2:new"_s} << u"t1"_s;
        // Caution 3 stays because the reply names no deletions, while 2 is still added.
        QTest::newRow("no deletions") << QByteArray(R"({"cautions":[{"cautionId":2,"cautionName":"new"}],)"
                                                    R"("latestUpdatedAt":"t1"})")
                                      << Stored{u"1:a"_s, u"2:new"_s, u"3:c"_s} << u"t1"_s;
        // The expected time is a null QString, which compares equal to "". It does not match an
        // unset preference, which would be an empty optional.
        QTest::newRow("no change time") << QByteArray(R"({"cautions":[],"deletedIds":[1]})") << Stored{u"3:c"_s}
                                        << QString();
    }
    void theReplyIsAppliedAsItStands()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Stored, cautions);
        QFETCH(QString, time);
        _rig->storeTime(u"t0"_s);
        _rig->server().setDefault(ReplyScript::json(200, reply));
        awaitTask(notifier().fetchCautionsDiff());
        QCOMPARE(lastQuery(), QByteArray("updatedAt=t0"));
        QCOMPARE(stored(), cautions);
        QCOMPARE(storedTime(), std::optional<QString>(time));
        // A second pull shows what the first one left behind: "updatedAt=t1" after a reply with a
        // time, "updatedAt=" after one without.
        awaitTask(notifier().fetchCautionsDiff());
        QCOMPARE(lastQuery(), "updatedAt=" + time.toUtf8());
    }

    // A pull started while another is on its way waits for it, and then sends the time the first stored.
    void aSecondPullWaitsForTheFirst()
    {
        // The first pull is answered with kChanges and its time "t1", the second with "t2" and no
        // cautions.
        _rig->secondPullWaitsForTheFirst([this] { return notifier().fetchCautionsDiff(); }, kChanges,
                                         R"({"cautions":[],"latestUpdatedAt":"t2"})");
        // The second reply holds no changes and no deletions, so the result of the first has to
        // stand unchanged.
        QCOMPARE(stored(), (Stored{u"1:changed"_s, u"2:new"_s}));
    }

    // A failed request or a refused write leaves the cautions and the change time as they were, so the
    // next pull asks for the same changes; the state is the error.
    void aFailureStoresNothing_data()
    {
        QTest::addColumn<bool>("refuseWrite");
        QTest::newRow("server error") << false;
        QTest::newRow("refused write") << true;
    }
    void aFailureStoresNothing()
    {
        QFETCH(bool, refuseWrite);
        _rig->storeTime(u"t0"_s);
        if (refuseWrite) {
            // SQLite refuses only the row with id 2. The reply lists caution 1 before it, so its
            // change may already be written by then; that "1:a" is still there afterwards shows
            // that the whole write was rolled back.
            hv::test::rawExecute(_rig->db()->path(), R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "Caution"
                                                 WHEN NEW."id" = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END)");
        } else {
            _rig->server().setDefault(ReplyScript::json(500, "{}"));
        }
        // Loaded before the failure, so the later check also covers a list that was refreshed
        // although nothing changed.
        QCOMPARE(markersSee(), (Stored{u"1:a"_s, u"3:c"_s}));
        // The await itself ends normally; the failure is read from the notifier's state below.
        awaitTask(notifier().fetchCautionsDiff());
        QCOMPARE(_rig->server().requests().size(), 1);
        QVERIFY(_rig->container().read(hv::cautionDiffNotifierProvider).hasError());
        QCOMPARE(stored(), (Stored{u"1:a"_s, u"3:c"_s}));
        QCOMPARE(markersSee(), (Stored{u"1:a"_s, u"3:c"_s}));
        QCOMPARE(storedTime(), std::optional<QString>(u"t0"_s));

        // The default reply still fails, but what counts is the query: it carries "t0" again, so
        // no change is skipped.
        awaitTask(notifier().fetchCautionsDiff());
        QCOMPARE(lastQuery(), QByteArray("updatedAt=t0"));
    }
};

QTEST_MAIN(TestCautionDiffNotifier)
#include "tst_caution_diff_notifier.moc"
