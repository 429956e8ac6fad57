/*
 * Checks that a value given up on the test's own thread is destroyed on another one, and once
 * only. A Probe reports its destruction into a Deaths record that it shares with the test, so the
 * record can be read after the probe has gone. The tests drop their probes, wait until the global
 * thread pool is idle, and only then compare the count and the thread.
 */
#include <atomic>
#include <memory>
#include <utility>

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include "platform/release_on_worker.h"

using namespace hv;

namespace {

// Where, and how many times, its value died.
struct Deaths {
    // Atomic because a worker writes the record while the test's thread reads it.
    std::atomic<int> count = 0;
    std::atomic<QThread *> thread = nullptr;
};

// Tells `deaths` where it dies; a moved-from one dies without telling.
class Probe final
{
public:
    explicit Probe(std::shared_ptr<Deaths> deaths) : _deaths(std::move(deaths)) {}
    // A copy shares the record and reports its own death too, so a helper that copied the value
    // instead of moving it would bring the count above 1.
    Probe(const Probe &) = default;
    Probe(Probe &&other) noexcept : _deaths(std::exchange(other._deaths, nullptr)) {}
    Probe &operator=(const Probe &) = delete;
    Probe &operator=(Probe &&) = delete;
    ~Probe()
    {
        if (_deaths) {
            // Stored before the count goes up, so whoever sees the new count also sees the thread.
            _deaths->thread = QThread::currentThread();
            ++_deaths->count;
        }
    }

private:
    std::shared_ptr<Deaths> _deaths;
};

} // namespace

class TestReleaseOnWorker final : public QObject
{
    Q_OBJECT

private slots:
    // A value let go on the UI thread dies once, on a worker.
    void freesOnAWorker_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("releaseOnWorker") << 0;
        QTest::newRow("a ReleasedOnWorker that goes") << 1;
        QTest::newRow("the last share of makeSharedFreedOnWorker") << 2;
    }
    void freesOnAWorker()
    {
        QFETCH(int, how);
        const auto deaths = std::make_shared<Deaths>();
        if (how == 0) {
            releaseOnWorker(Probe(deaths));
        } else if (how == 1) {
            const ReleasedOnWorker<Probe> held{Probe(deaths)};
        } else {
            std::shared_ptr<Probe> shared = makeSharedFreedOnWorker<Probe>(deaths);
            const std::shared_ptr<Probe> second = shared;
            // One of two shares goes, so even an idle pool must have freed nothing. The other goes
            // at the end of this block, which brings the count to 1 below.
            shared.reset();
            QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
            QCOMPARE(deaths->count.load(), 0);
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCOMPARE(deaths->count.load(), 1);
        // The count checked above shows that the thread was set; a null one would pass this line
        // too.
        QVERIFY(deaths->thread.load() != QThread::currentThread());
    }

    // Rows share one owner: it lives while any row does, and dies off the UI thread with the last.
    void rowsKeepTheirOwner()
    {
        const auto deaths = std::make_shared<Deaths>();
        QList<std::shared_ptr<Probe>> records{std::make_shared<Probe>(deaths), std::make_shared<Probe>(deaths)};
        QList<std::shared_ptr<Probe>> rows = rowsFreedOnWorker(std::move(records));
        QCOMPARE(rows.size(), 2);
        // Stands for a single row still in use: it must keep both probes alive after the list is
        // cleared, and its reset frees the two together.
        std::shared_ptr<Probe> last = rows.last();
        rows.clear();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCOMPARE(deaths->count.load(), 0);
        last.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCOMPARE(deaths->count.load(), 2);
        QVERIFY(deaths->thread.load() != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestReleaseOnWorker)
#include "tst_release_on_worker.moc"
