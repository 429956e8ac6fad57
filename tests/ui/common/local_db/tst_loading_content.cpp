/*
 * Checks the loading screen's widgets against setup states: which row is ticked, where rows and
 * checks lie, and when the spinner gives way to the finished mark. Rows are found through the
 * object names of their checks, so those names must stay in step with the widgets. Tests that
 * measure positions or real visibility show the content and wait for its window first, because the
 * layout has no settled geometry before that. The others ask isVisibleTo, which needs no window on
 * screen.
 */
#include <algorithm>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include "ui/common/app_style.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/local_db/loading_content.h"
#include "ui/common/local_db/loading_row.h"
#include "ui/common/local_db/loading_title.h"

using namespace Qt::StringLiterals;
using hv::LoadingContent;
using hv::LoadingRow;
using hv::SetupLocalDbState;

namespace {

// Object names of the five checks, listed from top to bottom. The order matters:
// rowsAreListedInOrderWithTheirChecks compares it with the order on screen.
const QStringList kRowKeys{u"accountRow"_s, u"addressRow"_s, u"rpRow"_s, u"cautionRow"_s, u"flightMemoRow"_s};

// The text label of a row (the check is a label without text).
QLabel *textOf(const LoadingRow *row)
{
    // Picks the first label with text. Callers use the result without a null check, so a row is
    // expected to have one.
    for (QLabel *label : row->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            return label;
        }
    }
    return nullptr;
}

// The rows from top to bottom.
QList<LoadingRow *> rowsOf(const LoadingContent &content)
{
    QList<LoadingRow *> rows = content.findChildren<LoadingRow *>();
    // findChildren follows the object tree, not the screen, so the rows are sorted by their y in
    // the content's coordinates. Callers must have laid the content out, or the positions mean
    // nothing.
    std::sort(rows.begin(), rows.end(), [&content](const LoadingRow *a, const LoadingRow *b) {
        return a->mapTo(&content, QPoint()).y() < b->mapTo(&content, QPoint()).y();
    });
    return rows;
}

} // namespace

// Lets QTest carry a state as a data column and QFETCH take it back out.
Q_DECLARE_METATYPE(SetupLocalDbState)

class TestLoadingContent final : public QObject
{
    Q_OBJECT

private slots:
    // Sets one flag per case. An empty `ticked` means that no row may show its check.
    void eachRowFollowsItsOwnFlag_data()
    {
        QTest::addColumn<SetupLocalDbState>("state");
        QTest::addColumn<QString>("ticked");
        QTest::newRow("didSetupSettings") << SetupLocalDbState{.didSetupSettings = true} << u"accountRow"_s;
        QTest::newRow("didSetupAddress") << SetupLocalDbState{.didSetupAddress = true} << u"addressRow"_s;
        QTest::newRow("didSetupRendezvousPoint") << SetupLocalDbState{.didSetupRendezvousPoint = true} << u"rpRow"_s;
        QTest::newRow("didSetupCautions") << SetupLocalDbState{.didSetupCautions = true} << u"cautionRow"_s;
        QTest::newRow("didSetupFlightMemo") << SetupLocalDbState{.didSetupFlightMemo = true} << u"flightMemoRow"_s;
        // Neither the error nor the end ticks a row.
        QTest::newRow("hasError") << SetupLocalDbState{.hasError = true} << QString();
        QTest::newRow("didSetupAllData") << SetupLocalDbState{.didSetupAllData = true} << QString();
    }

    void eachRowFollowsItsOwnFlag()
    {
        QFETCH(SetupLocalDbState, state);
        QFETCH(QString, ticked);
        // Built with the state, and moved to it from nothing and back.
        LoadingContent built(state);
        // Starts from an empty state so that setState has to make the change itself; the
        // constructor path is covered by `built`.
        LoadingContent updated(SetupLocalDbState{});
        updated.setState(state);
        for (const LoadingContent *content : {&built, &updated}) {
            for (const QString &key : kRowKeys) {
                auto *check = content->findChild<QWidget *>(key);
                QVERIFY2(check, qPrintable(key));
                // Compares all five rows, so a flag that also ticks a neighbour fails. With an
                // empty `ticked` no key matches and each check must be hidden.
                QVERIFY2(check->isVisibleTo(content) == (key == ticked), qPrintable(key));
                QCOMPARE(check->size(), QSize(24, 24));
            }
        }
        // Going back to the empty state proves that a check can be hidden again, not just shown.
        updated.setState({});
        for (const QString &key : kRowKeys) {
            QVERIFY2(!updated.findChild<QWidget *>(key)->isVisibleTo(&updated), qPrintable(key));
        }
    }

    void rowsAreListedInOrderWithTheirChecks()
    {
        LoadingContent content(SetupLocalDbState{});
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        QStringList labels;
        QStringList keys;
        for (const LoadingRow *row : rowsOf(content)) {
            labels.append(textOf(row)->text());
            for (const QString &key : kRowKeys) {
                // Keys are gathered row by row, so the list equals kRowKeys only if each row holds
                // exactly its own check. A check placed in the wrong row changes the order or the
                // count.
                if (row->findChild<QWidget *>(key)) {
                    keys.append(key);
                }
            }
        }
        QCOMPARE(labels, (QStringList{u"アカウント設定情報"_s, u"住所マスタ"_s, u"RPデータ"_s, u"注意情報"_s,
                                      u"運航管理データ"_s}));
        QCOMPARE(keys, kRowKeys);
    }

    void hiddenChecksKeepTheirPlace()
    {
        // Ticked and unticked rows mixed.
        LoadingContent content(SetupLocalDbState{.didSetupAddress = true, .didSetupCautions = true});
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        const QList<LoadingRow *> rows = rowsOf(content);
        QCOMPARE(rows.size(), 5);
        const int labelX = textOf(rows.constFirst())->mapTo(&content, QPoint()).x();
        // 24 is the side of a row's check: a label starts at least that far from the row's left
        // edge, whether or not the check shows.
        QVERIFY(labelX >= rows.constFirst()->mapTo(&content, QPoint()).x() + 24);
        for (const LoadingRow *row : rows) {
            QCOMPARE(textOf(row)->mapTo(&content, QPoint()).x(), labelX);
            QCOMPARE(row->mapTo(&content, QPoint()).x(), rows.constFirst()->mapTo(&content, QPoint()).x());
        }
        // Ticking a row moves nothing.
        content.setState({.didSetupAddress = true, .didSetupCautions = true, .didSetupSettings = true});
        // Lets a layout pass that the state change may have queued run before positions are
        // measured again.
        QTest::qWait(0);
        for (const LoadingRow *row : rows) {
            QCOMPARE(textOf(row)->mapTo(&content, QPoint()).x(), labelX);
        }
        // The block sits under the status icon: the icon's centre lies over the rows.
        const QWidget *icon = content.findChild<QWidget *>(u"finishedCheckImage"_s)->parentWidget();
        const int iconCentre = icon->mapTo(&content, icon->rect().center()).x();
        // The centre must fall between the rows' left edge and the end of the first label, which
        // catches an icon centred over some wider area.
        QVERIFY(iconCentre > rows.constFirst()->mapTo(&content, QPoint()).x());
        QVERIFY(iconCentre < labelX + textOf(rows.constFirst())->width());
    }

    void theStatusIconIsTheCheckOnlyWhenDone_data()
    {
        QTest::addColumn<SetupLocalDbState>("state");
        QTest::addColumn<bool>("done");
        QTest::newRow("loading") << SetupLocalDbState{.didSetupAddress = true} << false;
        QTest::newRow("failed") << SetupLocalDbState{.hasError = true} << false;
        QTest::newRow("done") << SetupLocalDbState{.didSetupAllData = true} << true;
    }

    // Sets the state after the window is exposed, so isVisible reports what is really on screen.
    // An error keeps the spinner turning; only didSetupAllData swaps it for the check.
    void theStatusIconIsTheCheckOnlyWhenDone()
    {
        QFETCH(SetupLocalDbState, state);
        QFETCH(bool, done);
        LoadingContent content(SetupLocalDbState{});
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        content.setState(state);
        QCOMPARE(content.state(), state);
        auto *check = content.findChild<QLabel *>(u"finishedCheckImage"_s);
        auto *spinner = content.findChild<hv::CircularProgressIndicator *>();
        QCOMPARE(check->isVisible(), done);
        QCOMPARE(spinner->isVisible(), !done);
        // The animation has to stop as well, not merely be hidden.
        QCOMPARE(spinner->isSpinning(), !done);
        QCOMPARE(check->size(), QSize(48, 48));
        QCOMPARE(spinner->size(), QSize(48, 48));
    }

    void theCheckImageIsDrawnForThePixelRatio()
    {
        const QImage source(u":/asset/image/check_circle.png"_s);
        // 96 pixels are enough for the 48 icon at a pixel ratio of 2, and for the 24 one at 4.
        QCOMPARE(source.size(), QSize(96, 96));
        // Transparent corners, the accent colour in the ring, white in the mark's corner.
        QCOMPARE(source.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(source.pixelColor(10, 48).rgb(), hv::AppStyle::kPrimary.rgb());
        QCOMPARE(source.pixelColor(42, 63).rgb(), QColor(Qt::white).rgb());

        for (const int side : {24, 48}) {
            // The label comes back without a parent, so the test owns it and must delete it.
            const std::unique_ptr<QLabel> check(LoadingRow::checkImage(side));
            const QPixmap pixmap = check->pixmap();
            QCOMPARE(check->size(), QSize(side, side));
            // The size is compared after division by the ratio: at ratio 2 a pixmap for side 24
            // holds 48 by 48 pixels and still reports 24.
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(side, side));
            QCOMPARE(pixmap.devicePixelRatio(), qApp->devicePixelRatio());
        }
    }

    void theRowShowsWhatItIsGiven()
    {
        // The markup in the text is there to show that it is kept as plain characters and not
        // rendered.
        LoadingRow row(u"<b>住所マスタ</b>"_s, true, u"addressRow"_s);
        QVERIFY(row.isLoaded());
        QCOMPARE(textOf(&row)->textFormat(), Qt::PlainText);
        auto *check = row.findChild<QWidget *>(u"addressRow"_s);
        QVERIFY(check->isVisibleTo(&row));
        // This policy is what keeps the labels aligned when a check is hidden; without it the
        // layout would give the space away.
        QVERIFY(check->sizePolicy().retainSizeWhenHidden());
        row.setLoaded(false);
        QVERIFY(!row.isLoaded());
        QVERIFY(!check->isVisibleTo(&row));
    }

    void theTitleIsBoldCentredPlainText()
    {
        // Plain text keeps a title containing markup characters from being rendered as rich text.
        // The weight is tested as a minimum, so a heavier font passes too.
        const hv::LoadingTitle title(u"データを読み込んでいます"_s);
        QCOMPARE(title.text(), u"データを読み込んでいます"_s);
        QCOMPARE(title.textFormat(), Qt::PlainText);
        QCOMPARE(title.alignment(), Qt::AlignCenter);
        QVERIFY(title.font().weight() >= QFont::Bold);
    }
};

// Widgets and pixmaps need a QApplication, which this main creates.
QTEST_MAIN(TestLoadingContent)
#include "tst_loading_content.moc"
