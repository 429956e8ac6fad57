// The management page in the whole program against the development server: a data administrator searches,
// deletes one point, then bulk-deletes two of which one was deleted meanwhile; each change is followed by a
// search and a pull, and the local copy loses both points.
#include <memory>
#include <optional>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>

#include "model/local_db/local_read_providers.h"
#include "support/admin_list_rows.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/program_rig.h"
#include "ui/common/kit/admin_list_view.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;
using hv::test::ProgramRig;

namespace {

constexpr int kLimitMs = ProgramRig::kLimitMs;

QCoro::Task<int> post(QUrl url, QByteArray body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const std::unique_ptr<QNetworkReply> reply(co_await manager.post(request, body));
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

class TestRendezvousPointFlow final : public QObject
{
    Q_OBJECT

private:
    std::optional<ProgramRig> _program;

    hv::AdminListView *list() const { return _program->shown<hv::AdminListView>(); }

    QList<qint64> storedIds()
    {
        QList<qint64> ids;
        for (const auto &point : hv::test::awaitProvider(_program->container(), hv::rendezvousPointProvider)) {
            ids << point->rendezvousPointId.value_or(-1);
        }
        return ids;
    }

    // "METHOD path" of the rendezvous-point requests since `from`.
    QStringList requests(qsizetype from) const
    {
        QStringList lines = _program->requests(
            from, [](const hv::dev::LoggedRequest &request) { return request.path.contains("/rendezvous-points"); });
        for (QString &line : lines) {
            line = line.section(u' ', 0, 1).remove(u"/heli/api/v1/rendezvous-points"_s);
        }
        return lines;
    }

private slots:
    void init()
    {
        _program.emplace();
        QVERIFY(_program->started());
    }
    void cleanup() { _program.reset(); }

    void aDataAdministratorDeletesPoints()
    {
        _program->signIn(hv::test::DemoRole::dataAdministrator);
        _program->openFromExtendedMenu(u"RP管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->rowCount() == 5, kLimitMs);
        QCOMPARE(storedIds(), (QList<qint64>{1, 2, 3, 4, 5}));
        qsizetype from = _program->server().requests().size();

        ProgramRig::click(_program->shown(u"searchButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(requests(from), QStringList{u"POST /search"_s}, kLimitMs);

        // One point.
        from = _program->server().requests().size();
        QVERIFY(hv::test::clickRowButton(list(), 0, u"削除"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"deleteRendezvousPointPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"deleteRendezvousPointPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"deleteRendezvousPointPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(list()->rowCount(), 4, kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(storedIds(), (QList<qint64>{2, 3, 4, 5}), kLimitMs);
        QCOMPARE(requests(from).mid(0, 1), QStringList{u"DELETE /1"_s});
        QCOMPARE(sorted(requests(from).mid(1)), (QStringList{u"GET /diff"_s, u"POST /search"_s}));

        // Two points, of which another user deleted one meanwhile.
        auto &state = _program->container().notifier(hv::rendezvousPointPageStateProvider);
        state.toggleRow(3);
        state.toggleRow(2);
        QCOMPARE(hv::test::awaitTask(post(_program->server().gatewayOrigin().resolved(QUrl(u"/_dev/changes"_s)),
                                          R"({"kind": "rendezvousPoints", "op": "delete", "ids": [2]})")),
                 200);
        from = _program->server().requests().size();
        ProgramRig::click(_program->shown(u"multiDeleteButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"multiDeleteRendezvousPointPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"multiDeleteRendezvousPointPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"multiDeleteRendezvousPointPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(storedIds(), (QList<qint64>{4, 5}), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(list()->rowCount(), 2, kLimitMs);
        QCOMPARE(requests(from).mid(0, 1), QStringList{u"POST /bulk-delete"_s});
        QCOMPARE(sorted(requests(from).mid(1)), (QStringList{u"GET /diff"_s, u"POST /search"_s}));
    }

private:
    static QStringList sorted(QStringList lines)
    {
        lines.sort();
        return lines;
    }
};

QTEST_MAIN(TestRendezvousPointFlow)
#include "tst_rendezvous_point_flow.moc"
