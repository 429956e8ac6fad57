#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "ui/common/app_look_and_feel.h"

using namespace Qt::StringLiterals;

namespace {

// A column taller than its scroll area, with a text box that can hold the focus above a dropdown.
struct ScrollingForm {
    QScrollArea area;
    QLineEdit *edit = new QLineEdit;
    QComboBox *box = new QComboBox;

    explicit ScrollingForm(const QString &styleSheet)
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->addWidget(edit);
        layout->addSpacing(300);
        layout->addWidget(box);
        layout->addSpacing(1500);
        for (int i = 0; i < 20; ++i) {
            box->addItem(QString::number(i));
        }
        box->setCurrentIndex(5);
        box->setStyleSheet(styleSheet);
        area.setWidget(column);
        area.resize(300, 400);
    }
};

// A notch of the wheel as the window system delivers it: spontaneous, so that Qt gives the focus by the wheel
// where a widget's policy asks for it and hands an ignored event on to the parents. QApplication::sendEvent would
// clear the flag.
void wheelOver(QWidget *widget, int angle)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

} // namespace

class TestDropdowns final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // A notch over a closed dropdown scrolls the panel around it and leaves its value, also while it has the focus
    // (it keeps it after a pick); an open one is scrolled in its list only. With or without a style sheet of its
    // own (the side panel's dropdowns carry one).
    void aClosedDropdownLeavesTheWheelToItsPanel_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<int>("angle");

        const QString own = u"QComboBox { background: white; border-radius: 6px; combobox-popup: 0; }"_s;
        QTest::newRow("closed, unfocused, down") << false << false << QString() << -120;
        QTest::newRow("closed, unfocused, up") << false << false << QString() << 120;
        QTest::newRow("closed, unfocused, own style sheet") << false << false << own << -120;
        QTest::newRow("closed, focused") << false << true << QString() << -120;
        QTest::newRow("closed, focused, up") << false << true << QString() << 120;
        QTest::newRow("closed, focused, own style sheet") << false << true << own << 120;
        QTest::newRow("open, unfocused") << true << false << QString() << -120;
        QTest::newRow("open, focused") << true << true << own << -120;
    }
    void aClosedDropdownLeavesTheWheelToItsPanel()
    {
        QFETCH(bool, open);
        QFETCH(bool, focused);
        QFETCH(QString, styleSheet);
        QFETCH(int, angle);

        ScrollingForm form(styleSheet);
        form.area.show();
        QApplication::setActiveWindow(&form.area);
        QVERIFY(QTest::qWaitForWindowActive(&form.area));
        form.area.verticalScrollBar()->setValue(100);
        (focused ? static_cast<QWidget *>(form.box) : form.edit)->setFocus();
        QCOMPARE(form.box->hasFocus(), focused);
        if (open) {
            form.box->showPopup();
            QTRY_VERIFY(form.box->view()->isVisible());
        }
        QSignalSpy activated(form.box, &QComboBox::activated);

        wheelOver(form.box, angle);

        QCOMPARE(form.box->currentIndex(), 5);
        QCOMPARE(activated.size(), 0);
        QCOMPARE(form.area.verticalScrollBar()->value() != 100, !open);
        if (!focused) {
            QVERIFY(!form.box->hasFocus());
        }
        form.box->hidePopup();
    }

    // The open list's rows are as tall as the closed dropdown and in its font, whatever its style sheet, wherever the
    // sheet sits, and whatever list view it was given, before it was shown or after.
    void theOpenListTakesTheClosedDropdownsRowsAndFont_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<bool>("onPanel");
        QTest::addColumn<bool>("ownList");
        QTest::addColumn<bool>("afterShown");

        const QString panel = u"QComboBox { background: white; border-radius: 6px; padding: 0 8px; "
                              "font-size: 16px; combobox-popup: 0; }"_s;
        const QString form = u"QComboBox { background: white; border: 1px solid #6C6C6C; border-radius: 4px; "
                             "padding: 0 12px; }"_s;
        QTest::newRow("plain") << QString() << false << false << false;
        QTest::newRow("plain, own list") << QString() << false << true << false;
        QTest::newRow("plain, own list after shown") << QString() << false << true << true;
        QTest::newRow("side panel") << panel << false << false << false;
        QTest::newRow("side panel's sheet on the panel") << panel << true << false << false;
        QTest::newRow("side panel, own list") << panel << true << true << false;
        QTest::newRow("side panel, own list after shown") << panel << true << true << true;
        QTest::newRow("form") << form << false << false << false;
        QTest::newRow("form, sheet after shown") << form << false << false << true;
    }
    void theOpenListTakesTheClosedDropdownsRowsAndFont()
    {
        QFETCH(QString, styleSheet);
        QFETCH(bool, onPanel);
        QFETCH(bool, ownList);
        QFETCH(bool, afterShown);

        ScrollingForm form{QString()};
        form.box->setFixedHeight(46);
        const auto dress = [&] {
            (onPanel ? form.area.widget() : static_cast<QWidget *>(form.box))->setStyleSheet(styleSheet);
            if (ownList) {
                form.box->setView(new QListView(form.box));
            }
        };
        if (!afterShown) {
            dress();
        }
        form.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.area));
        if (afterShown) {
            dress();
        }
        form.box->showPopup();
        QTRY_VERIFY(form.box->view()->isVisible());
        QCOMPARE(form.box->view()->sizeHintForRow(0), 46);
        QCOMPARE(form.box->view()->visualRect(form.box->model()->index(1, 0)).height(), 46);
        form.box->hidePopup();
    }
};

QTEST_MAIN(TestDropdowns)
#include "tst_dropdowns.moc"
