// A dialog's fitting scroll area: it takes its column's whole height, follows the column when it grows, and
// scrolls only where the window bounds the dialog.
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "support/navigator_window.h"
#include "ui/common/kit/fitting_scroll_area.h"

class TestFittingScrollArea final : public QObject
{
    Q_OBJECT

private:
    static void addRows(QVBoxLayout *rows, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *row = new QLabel(QStringLiteral("row"));
            row->setFixedHeight(50);
            rows->addWidget(row);
        }
    }

private slots:
    void takesTheColumnsHeightUntilTheWindowBoundsIt()
    {
        hv::test::NavigatorWindow window(QSize(800, 600));
        auto *dialog = new QWidget;
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new hv::FittingScrollArea;
        auto *column = new QWidget;
        auto *rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        addRows(rows, 8);
        scroll->setWidget(column);
        layout->addWidget(scroll);
        window.navigator().open(dialog, hv::RouteOptions::dialog());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // A plain QScrollArea would want less and scroll.
        QTRY_COMPARE(scroll->height(), 400);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        addRows(rows, 2);
        QTRY_COMPARE(scroll->height(), 500);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        // 600 less the dialog insets above and below.
        addRows(rows, 10);
        QTRY_COMPARE(scroll->height(), 600 - 2 * 24);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    }
};

QTEST_MAIN(TestFittingScrollArea)
#include "tst_fitting_scroll_area.moc"
