// The export's paged fetch against a fake search: every page once, nothing after a cancel, and no partial list.
#include <memory>
#include <optional>

#include <QTest>

#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/rendezvous_point_fakes.h"
#include "ui/rendezvous_point/export_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;

namespace {

// Numbers the points from 1 to count and sets nothing but the id. A count of 0 gives an empty
// list.
QList<std::shared_ptr<hv::RendezvousPoint>> points(qsizetype count)
{
    QList<std::shared_ptr<hv::RendezvousPoint>> list;
    for (qsizetype i = 1; i <= count; ++i) {
        list << std::make_shared<hv::RendezvousPoint>(hv::RendezvousPoint{.rendezvousPointId = i});
    }
    return list;
}

// What one fetch ended with.
struct Outcome {
    std::optional<hv::ExportPoints> points;
    std::optional<hv::ApiFailure> failure;
    // False means that neither callback has run. That holds for a fetch still under way and for a
    // cancelled one, so a test can't wait on this after a cancel.
    bool ended() const { return points || failure; }
};

} // namespace

class TestExportRendezvousPointNotifier final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _fixture;
    std::optional<hv::test::FakeClock> _clock;
    hv::test::RpServer _rp;
    std::optional<hv::ProviderContainer> _container;

    // Starts a fetch and returns at once; the callbacks fill in the outcome later. Both share its
    // ownership, so a callback that comes late still writes to a live object.
    std::shared_ptr<Outcome> start(std::optional<qint64> group = std::nullopt, std::optional<qint64> base = 5)
    {
        auto outcome = std::make_shared<Outcome>();
        _container->notifier(hv::exportRendezvousPointNotifierProvider)
            .cancelableFetchExportRendezvousPoints(
                group, base, [outcome](hv::ExportPoints list) { outcome->points = std::move(list); },
                [outcome](hv::ApiFailure failure) { outcome->failure = std::move(failure); });
        return outcome;
    }

    // Reads the page numbers out of the recorded search calls, in call order. The 7 is the length
    // of "page": with its quotes and colon, and the number runs up to the next comma, so the page
    // may not be the last key of the request.
    QList<qint64> pagesAsked() const
    {
        QList<qint64> pages;
        for (const QString &call : _rp.callsStartingWith(u"search"_s)) {
            const qsizetype at = call.indexOf(u"\"page\":"_s) + 7;
            pages << call.mid(at, call.indexOf(u',', at) - at).toLongLong();
        }
        return pages;
    }

private slots:
    void init()
    {
        _fixture.emplace();
        _clock.emplace();
        // The fake server is a plain member that outlives a test, so its points, gates, scripted
        // answers and call log are emptied here.
        _rp = {};
        _container.emplace(*_clock, hv::test::fakeRendezvousPointRepositories(_rp),
                           [](int, const std::exception_ptr &) { return std::nullopt; });
    }

    void cleanup()
    {
        _container.reset();
        _clock.reset();
        _fixture.reset();
    }

    void fetchesEveryPageOnce_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QList<qint64>>("pages");

        QTest::newRow("three pages") << qsizetype(45) << QList<qint64>{1, 2, 3};
        // Even an empty result costs one search, because the fetch learns from page 1 that there
        // is nothing more.
        QTest::newRow("no page") << qsizetype(0) << QList<qint64>{1};
    }
    void fetchesEveryPageOnce()
    {
        QFETCH(qsizetype, count);
        _rp.points = points(count);
        const auto outcome = start(3, std::nullopt);
        QTRY_VERIFY(outcome->ended());
        QVERIFY(outcome->points);
        QCOMPARE(outcome->points->size(), count);
        QTEST(pagesAsked(), "pages");
        QVERIFY(_rp.calls.first().contains(u"\"locationGroupId\":3,\"locationId\":null"_s));
    }

    // A cancelled fetch's page that lands after the next fetch has started neither ends the cancelled one nor
    // shortens the new one.
    void aLatePageOfACancelledFetchChangesNothing()
    {
        _rp.points = points(45);
        auto gate = std::make_shared<hv::test::Gate>();
        // Gates count from 0, so gate 1 holds back the second search. The next fetch's searches
        // come later in the count and pass freely.
        _rp.searchGates[1] = gate;
        const auto cancelled = start();
        QTRY_COMPARE(_rp.searchCount, 2);
        _container->notifier(hv::exportRendezvousPointNotifierProvider).cancelFetchExportRendezvousPoints();

        const auto next = start();
        QTRY_VERIFY(next->ended());
        gate->open();
        // Runs the event loop so that the released page can arrive before the checks. Without it
        // they would pass without testing anything.
        QTest::qWait(5);
        QVERIFY(!cancelled->ended());
        QVERIFY(next->points);
        QCOMPARE(next->points->size(), 45);
        // The cancelled fetch asked for pages 1 and 2 and never for 3; the new one starts again at
        // page 1.
        QCOMPARE(pagesAsked(), (QList<qint64>{1, 2, 1, 2, 3}));
    }

    // A failed or undecodable page ends the fetch with the failure, never with the pages before it.
    void aFailedPageEndsWithTheFailure_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("failure") << false;
        QTest::newRow("undecodable reply") << true;
    }
    void aFailedPageEndsWithTheFailure()
    {
        QFETCH(bool, throws);
        _rp.points = points(45);
        // The empty entry leaves the first search with its normal answer, so the fetch already
        // holds a page when the second search fails.
        _rp.searches.push_back({});
        _rp.searches.push_back(throws ? hv::test::thrown() : hv::test::Answer(hv::test::networkFailure()));
        const auto failed = start();
        QTRY_VERIFY(failed->ended());
        QVERIFY(failed->failure);
        QVERIFY(!failed->points);
        QCOMPARE(pagesAsked(), (QList<qint64>{1, 2}));

        // Run again, it gets every page.
        const auto retried = start();
        // The two scripted answers are used up by now, so the fake serves the 45 points again.
        QTRY_VERIFY(retried->ended());
        QCOMPARE(retried->points->size(), 45);
    }
};

QTEST_MAIN(TestExportRendezvousPointNotifier)
#include "tst_export_rendezvous_point_notifier.moc"
