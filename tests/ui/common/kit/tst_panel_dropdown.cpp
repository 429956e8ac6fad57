// The side panel's dropdown: its look on the panel's dark ground, closed and disabled, and its open list.
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include "support/panel_dropdown_look.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/panel_dropdown.h"

using namespace Qt::StringLiterals;

namespace {

// A dropdown of that size with a short value and `items` items, alone on the panel's ground.
struct Panel {
    QWidget ground;
    QComboBox *box;

    Panel(QSize size, int items) : box(hv::panelDropdown(u"dropdown"_s, size))
    {
        ground.setAutoFillBackground(true);
        QPalette palette = ground.palette();
        palette.setColor(QPalette::Window, hv::AppStyle::kMenuBackground);
        ground.setPalette(palette);
        auto *column = new QVBoxLayout(&ground);
        column->addWidget(box);
        column->addStretch();
        for (int i = 0; i < items; ++i) {
            box->addItem(QString::number(i).rightJustified(2, u'0'));
        }
        box->setCurrentIndex(1);
        ground.resize(size.width() + 40, 700);
    }
};

} // namespace

class TestPanelDropdown final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // Closed: white and rounded with the expand icon, grey while disabled. Open: its rows as tall as the box, about
    // 600 px of them at most.
    void theBoxAndItsList_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the search conditions' size") << QSize(224, 42);
        QTest::newRow("a coordinate part's size") << QSize(96, 46);
    }
    void theBoxAndItsList()
    {
        QFETCH(QSize, size);
        Panel panel(size, 61);
        panel.ground.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.ground));
        QComboBox *box = panel.box;
        QCOMPARE(box->size(), size);
        const QString fault = hv::test::panelDropdownLookFault(box);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        box->setEnabled(false);
        const QImage disabled = panel.ground.grab(box->geometry()).toImage().scaled(size);
        QCOMPARE(QColor(disabled.pixel(size.width() / 2, 4)), hv::AppStyle::kDisabledFill);
        box->setEnabled(true);

        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->visualRect(box->model()->index(1, 0)).height(), size.height());
        const int listHeight = box->maxVisibleItems() * size.height();
        QVERIFY2(listHeight <= 600 && listHeight > 600 - size.height(), qPrintable(QString::number(listHeight)));
        box->hidePopup();
    }

    // With room below it, the open list hangs from the box's lower edge instead of covering the box.
    void theListOpensUnderTheBox()
    {
        Panel panel(QSize(224, 42), 5);
        panel.ground.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.ground));
        panel.box->showPopup();
        QWidget *popup = panel.box->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const QPoint under = panel.box->mapToGlobal(QPoint(0, panel.box->height()));
        QVERIFY2(qAbs(popup->geometry().top() - under.y()) <= 1,
                 qPrintable(u"list at %1, box ends at %2"_s.arg(popup->geometry().top()).arg(under.y())));
        panel.box->hidePopup();
    }
};

QTEST_MAIN(TestPanelDropdown)
#include "tst_panel_dropdown.moc"
