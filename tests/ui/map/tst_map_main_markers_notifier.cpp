/*
 * Tests how a tap on a map marker, or a detail that gives way, changes the providers behind the
 * map's selection, check flags and shown flags. Listeners append a name to one shared list
 * whenever a provider notifies, so after a gesture the list tells which providers changed and in
 * what order. Each data row gets its own container, sets the two ids, empties the list, runs one
 * gesture and compares the list and the final values. The setup itself notifies listeners, so the
 * list has to be emptied between setup and gesture.
 */
#include <optional>
#include <vector>

#include <QHash>
#include <QTest>

#include "state/provider_container.h"
#include "support/fake_clock.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/map/map_notifier.h"
#include "ui/map/marker/map_main_markers_notifier.h"

using namespace Qt::StringLiterals;
using hv::ProviderContainer;
using OptionalId = std::optional<qint64>;

class TestMapMainMarkersNotifier : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, so no row sees provider values left by the one
    // before.
    void init()
    {
        _clock.emplace();
        _container.emplace(*_clock);
        _written.clear();
        _flags.clear();
        // Every flag starts raised, so that a write of the lowered value shows.
        watch(u"rp files"_s, hv::isRPCheckedFilesExistsProvider);
        watch(u"rp images"_s, hv::isRPCheckedImagesExistsProvider);
        watch(u"caution files"_s, hv::isCautionCheckedFilesExistsProvider);
        watch(u"caution images"_s, hv::isCautionCheckedImagesExistsProvider);
        watch(u"rp shown"_s, hv::isShowDetailRendezvousPointPageProvider);
        watch(u"caution shown"_s, hv::isShowDetailCautionProvider);
        _subscriptions.push_back(_container->listen(hv::searchedRendezvousPointIdProvider,
                                                    [this](const auto &, const auto &) { _written << u"searched"_s; }));
        _subscriptions.push_back(_container->listen(hv::selectedRendezvousPointIdProvider,
                                                    [this](const auto &, const auto &) { _written << u"selected"_s; }));
    }

    void cleanup()
    {
        // Taken down in reverse order of construction: the subscriptions belong to the container,
        // and the container was built on the clock.
        _subscriptions.clear();
        _container.reset();
        _clock.reset();
    }

    // Each gesture writes the providers of its rule and no other: a point other than the searched one takes
    // the search mark away and becomes the selection, a caution takes the selection away, each clears the
    // check flags of its detail's kind; a detail giving way lowers both shown flags.
    void gestures_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<OptionalId>("searchedBefore");
        QTest::addColumn<OptionalId>("selectedBefore");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<OptionalId>("searchedAfter");
        QTest::addColumn<OptionalId>("selectedAfter");
        const QStringList rpChecks{u"rp files"_s, u"rp images"_s};
        QTest::newRow("point, another searched")
            << u"rp 1"_s << OptionalId(2) << OptionalId() << QStringList{u"searched"_s, u"selected"_s} + rpChecks
            << OptionalId() << OptionalId(1);
        QTest::newRow("the searched point") << u"rp 2"_s << OptionalId(2) << OptionalId(1)
                                            << QStringList{u"selected"_s} + rpChecks << OptionalId(2) << OptionalId(2);
        // The id is already 1, so "selected" must not appear in the list; only the two check flags
        // are lowered.
        QTest::newRow("the selected point again")
            << u"rp 1"_s << OptionalId() << OptionalId(1) << rpChecks << OptionalId() << OptionalId(1);
        QTest::newRow("caution") << u"caution"_s << OptionalId(2) << OptionalId(1)
                                 << QStringList{u"caution files"_s, u"caution images"_s, u"selected"_s} << OptionalId(2)
                                 << OptionalId();
        QTest::newRow("a detail gives way")
            << u"gave way"_s << OptionalId(2) << OptionalId(1) << QStringList{u"rp shown"_s, u"caution shown"_s}
            << OptionalId(2) << OptionalId(1);
    }
    void gestures()
    {
        QFETCH(QString, gesture);
        QFETCH(OptionalId, searchedBefore);
        QFETCH(OptionalId, selectedBefore);
        QFETCH(QStringList, written);
        QFETCH(OptionalId, searchedAfter);
        QFETCH(OptionalId, selectedAfter);
        _container->set(hv::searchedRendezvousPointIdProvider, searchedBefore);
        _container->set(hv::selectedRendezvousPointIdProvider, selectedBefore);
        // Drops the names recorded while init() raised the flags and while the two ids were set
        // above.
        _written.clear();

        const std::shared_ptr<hv::MapMainMarkersNotifier> notifier =
            _container->read(hv::mapMainMarkersNotifierProvider);
        if (gesture == u"caution"_s) {
            notifier->tapCaution();
        } else if (gesture == u"gave way"_s) {
            notifier->detailGaveWay();
        } else {
            // Cuts off the prefix "rp " and reads the rest as the id: "rp 2" gives 2.
            notifier->tapRendezvousPoint(gesture.mid(3).toLongLong());
        }

        // Comparing lists also fixes the order of the writes, not just which providers were
        // written.
        QCOMPARE(_written, written);
        QCOMPARE(_container->read(hv::searchedRendezvousPointIdProvider), searchedAfter);
        QCOMPARE(_container->read(hv::selectedRendezvousPointIdProvider), selectedAfter);
        for (const QString &flag : _flags) {
            // A flag named in the row must have been lowered, any other must still be raised. In
            // the caution row "caution files" has to be false and "rp shown" true.
            QCOMPARE(_flagValues.value(flag), !written.contains(flag));
        }
    }

private:
    // Registers a flag under the name used in the data rows, listens to it and then raises it.
    template <class P>
    void watch(const QString &name, const P &provider)
    {
        _flags << name;
        _flagValues[name] = true;
        // The name is captured by value, because the caller passes a temporary that is gone when
        // the callback runs.
        _subscriptions.push_back(_container->listen(provider, [this, name](bool, bool value) {
            _written << name;
            _flagValues[name] = value;
        }));
        _container->set(provider, true);
    }

    std::optional<hv::test::FakeClock> _clock;
    std::optional<ProviderContainer> _container;
    std::vector<hv::ProviderSubscription> _subscriptions;
    QStringList _flags;
    QHash<QString, bool> _flagValues;
    QStringList _written;
};

QTEST_MAIN(TestMapMainMarkersNotifier)
#include "tst_map_main_markers_notifier.moc"
