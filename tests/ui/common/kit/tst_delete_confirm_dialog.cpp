/*
 * Opens a delete confirmation in a 1280 by 1000 window and checks that its block of rows shows
 * everything without scrolling. Each data row gives a number of rows and a line limit; the test
 * builds that list, opens the dialog through the window's navigator, waits until the rows have a
 * height and then measures the scroll area.
 */
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/navigator_window.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/kit/delete_confirm_dialog.h"

using namespace Qt::StringLiterals;

namespace {

class Confirmation final : public hv::DeleteConfirmDialog
{
public:
    explicit Confirmation(const QList<hv::DeleteConfirmRow> &rows)
        : DeleteConfirmDialog(u"RPを削除"_s, u"以下のRPを削除します。よろしいですか？"_s, std::nullopt, rows)
    {}

protected:
    // Does nothing, since the test only measures the layout and never confirms.
    void onDelete() override {}
};

} // namespace

class TestDeleteConfirmDialog final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // Every row shows whole in a window with room, the last one included, with nothing to scroll; a short
    // confirmation keeps its block's height.
    void everyRowShowsWhole_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("maxLines");
        QTest::newRow("two rows") << 2 << 2;
        QTest::newRow("five rows, one line each") << 5 << 0;
        QTest::newRow("five rows of two lines") << 5 << 2;
    }
    void everyRowShowsWhole()
    {
        QFETCH(int, rows);
        QFETCH(int, maxLines);
        hv::test::NavigatorWindow window(QSize(1280, 1000));
        QVERIFY(window.isActive());
        QList<hv::DeleteConfirmRow> list;
        const QString longText = u"北部第二防災ヘリポート臨時離着陸場の東側駐車場、消防署前の広場"_s;
        for (int i = 0; i < rows; ++i) {
            // The index goes into the key, by which the last row's value is found again below:
            // with 5 rows that is value4.
            list.append({u"value%1"_s.arg(i), u"項目%1"_s.arg(i), longText, maxLines});
        }
        auto *dialog = new Confirmation(list);
        window.navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        QTRY_VERIFY(dialog->isVisible());
        auto *block = dialog->findChild<QScrollArea *>(u"deleteRows"_s);
        QVERIFY(block);
        // The sizes below are read once without a retry, so the rows must be laid out first.
        QTRY_VERIFY(block->widget()->height() > 0);

        QCOMPARE(block->verticalScrollBar()->maximum(), 0);
        auto *last = block->findChild<QWidget *>(u"value%1"_s.arg(rows - 1));
        QVERIFY(last);
        // The bottom edge of the last value in the viewport's coordinates; a result above the
        // viewport's height means the row is cut off.
        const int bottom = last->mapTo(block->viewport(), QPoint(0, last->height())).y();
        QVERIFY2(bottom <= block->viewport()->height(),
                 qPrintable(u"%1 > %2"_s.arg(bottom).arg(block->viewport()->height())));
        QVERIFY(block->height() >= 320);
    }
};

QTEST_MAIN(TestDeleteConfirmDialog)
#include "tst_delete_confirm_dialog.moc"
