#include <QSignalSpy>
#include <QTest>

#include "ui/common/app_look_and_feel.h"
#include "ui/common/sliding_segmented_control.h"

using namespace Qt::StringLiterals;
using hv::SlidingSegmentedControl;

class TestSlidingSegmentedControl final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // A tap reports its tab, the open one too, and leaves the choice to the owner.
    void tapsReportTheirTab()
    {
        SlidingSegmentedControl control({u"RP検索"_s, u"住所検索"_s, u"座標検索"_s});
        control.resize(368, control.sizeHint().height());
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        QSignalSpy taps(&control, &SlidingSegmentedControl::segmentTapped);
        for (const int tab : {2, 0, 0, 1}) {
            QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(tab).center().toPoint());
        }
        QCOMPARE(taps.size(), 4);
        QCOMPARE(taps.at(0).at(0).toInt(), 2);
        QCOMPARE(taps.at(1).at(0).toInt(), 0);
        QCOMPARE(taps.at(2).at(0).toInt(), 0);
        QCOMPARE(taps.at(3).at(0).toInt(), 1);
        QCOMPARE(control.currentIndex(), 0);
        // The tabs share the width between the track's padding.
        QCOMPARE(control.segmentRect(1).left(), control.segmentRect(0).right());
        QCOMPARE(control.segmentRect(2).right(), qreal(control.width() - 4));

        // Named, a tab is found by the test mode where a tap on it lands.
        control.setSegmentNames({u"rpTab"_s, u"addressTab"_s, u"coordinateTab"_s});
        const std::optional<QRect> coordinate = control.namedPartOnScreen(u"coordinateTab"_s);
        QVERIFY(coordinate);
        QTest::mouseClick(&control, Qt::LeftButton, {}, control.mapFromGlobal(coordinate->center()));
        QCOMPARE(taps.last().at(0).toInt(), 2);
        QCOMPARE(control.namedPartOnScreen(u"other"_s), std::nullopt);
    }

    // Shown, the highlight slides from the old tab to the new one; hidden, it is there at once.
    void theHighlightSlidesToTheChosenTab()
    {
        SlidingSegmentedControl control({u"a"_s, u"b"_s, u"c"_s});
        control.resize(300, 48);
        control.setCurrentIndex(1);
        QCOMPARE(control.highlightRect(), control.segmentRect(1));

        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        control.setCurrentIndex(2);
        QCOMPARE(control.currentIndex(), 2);
        QCOMPARE(control.highlightRect(), control.segmentRect(1));
        QTRY_COMPARE(control.highlightRect(), control.segmentRect(2));
        control.setCurrentIndex(7);
        QCOMPARE(control.currentIndex(), 2);
    }
};

QTEST_MAIN(TestSlidingSegmentedControl)
#include "tst_sliding_segmented_control.moc"
