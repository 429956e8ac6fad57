#include <QSignalSpy>
#include <QTest>

#include "ui/common/app_style.h"
#include "ui/common/toggle_switch.h"

using hv::AppStyle;
using hv::ToggleSwitch;

class TestToggleSwitch final : public QObject
{
    Q_OBJECT

private:
    // The track's colour beside the thumb, on the side the thumb is not.
    static QColor trackColour(ToggleSwitch &toggle)
    {
        const QImage image = toggle.grab().toImage();
        const int x = toggle.isChecked() ? toggle.width() / 2 - 12 : toggle.width() / 2 + 12;
        return image.pixelColor(x, toggle.height() / 2);
    }

private slots:
    // A click or Space flips it and reports the user's flip; setting it reports only `toggled`. The track is
    // blue when on, dark grey when off, and the thumb sits at the end of its state.
    void flipsAndShowsItsState()
    {
        ToggleSwitch toggle;
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        QSignalSpy clicked(&toggle, &ToggleSwitch::clicked);
        QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
        QVERIFY(!toggle.isChecked());
        QCOMPARE(trackColour(toggle), AppStyle::kSwitchTrackOff);

        QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.rect().center());
        QVERIFY(toggle.isChecked());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.last().first().toBool(), true);
        QCOMPARE(trackColour(toggle), AppStyle::kSwitchTrackOn);
        const QImage on = toggle.grab().toImage();
        QCOMPARE(on.pixelColor(toggle.width() / 2 + 12, toggle.height() / 2), AppStyle::kSwitchThumb);

        toggle.setFocus();
        QTest::keyClick(&toggle, Qt::Key_Space);
        QVERIFY(!toggle.isChecked());
        QCOMPARE(clicked.size(), 2);

        toggle.setChecked(true);
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(toggled.size(), 3);
    }
};

QTEST_MAIN(TestToggleSwitch)
#include "tst_toggle_switch.moc"
