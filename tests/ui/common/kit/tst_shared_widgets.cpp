/*
 * Checks small shared widgets, with each test building its own, so no state passes from one to the
 * next. Dialogs, pages and overlays open in a NavigatorWindow, get a click or a key, and are then
 * followed to their end through the task or handle that their show function returned. The plain
 * widgets are built alone and read directly. Where a function ending in _data stands before a
 * test, it fills the table and the test runs once per row, so its QFETCH names and types must
 * match the columns.
 */
#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "support/await_task.h"
#include "support/navigator_window.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/elided_label.h"
#include "ui/common/elided_link.h"
#include "ui/common/kit/delete_page_title_description.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/list_error_page.h"

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using hv::ErrorDialogActionType;
using hv::ErrorDialogType;
using hv::test::NavigatorWindow;

namespace {

// The search also goes through children of children, so a button deep inside a dialog is found.
// The texts keep the order in which the search meets the buttons, and the dialog test compares
// whole lists, so a changed button order fails it as well as a changed text.
QStringList buttonTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
        texts.append(button->text());
    }
    return texts;
}

// Labels without text are left out, so the first entry is the first label that has words. The
// dialog test takes that entry with constFirst, which requires a list that is not empty.
QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

} // namespace

// QTest carries column values by their meta-type, so the enum and the optionals used as columns
// below are declared to it here, outside any namespace.
Q_DECLARE_METATYPE(ErrorDialogType)
Q_DECLARE_METATYPE(std::optional<ErrorDialogActionType>)
Q_DECLARE_METATYPE(std::optional<ErrorDialogType>)

class TestSharedWidgets final : public QObject
{
    Q_OBJECT

private slots:
    // An empty `pressed` stands for the Esc key; otherwise it is the object name of the button to
    // click. The expected value is optional because a dismissed dialog gives no action at all,
    // which differs from the `close` action of its button.
    void errorDialogOffersTheButtonsOfItsKind_data()
    {
        QTest::addColumn<ErrorDialogType>("type");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<std::optional<ErrorDialogActionType>>("expected");
        const QStringList withRetry{u"読み込む"_s, u"キャンセル"_s};
        const QStringList closeOnly{u"閉じる"_s};
        // Both retry rows share the same type and button list and differ in the button pressed, so
        // they show that each button gives its own action.
        QTest::newRow("errorWithRetry, retry")
            << ErrorDialogType::errorWithRetry << u"データの取得に失敗"_s << withRetry << u"retryButton"_s
            << std::optional(ErrorDialogActionType::retry);
        QTest::newRow("errorWithRetry, cancel")
            << ErrorDialogType::errorWithRetry << u"データの取得に失敗"_s << withRetry << u"closeButton"_s
            << std::optional(ErrorDialogActionType::close);
        QTest::newRow("error") << ErrorDialogType::error << u"データの記録に失敗"_s << closeOnly << u"closeButton"_s
                               << std::optional(ErrorDialogActionType::close);
        QTest::newRow("offline") << ErrorDialogType::offline << u"オフラインです"_s << closeOnly << u"closeButton"_s
                                 << std::optional(ErrorDialogActionType::close);
        QTest::newRow("notJpg") << ErrorDialogType::notJpg << u"JPG形式ではない"_s << closeOnly << u"closeButton"_s
                                << std::optional(ErrorDialogActionType::close);
        QTest::newRow("dismissed with Esc") << ErrorDialogType::upload << u"ファイルサイズが10MB"_s << closeOnly
                                            << QString() << std::optional<ErrorDialogActionType>();
    }

    void errorDialogOffersTheButtonsOfItsKind()
    {
        QFETCH(ErrorDialogType, type);
        QFETCH(QString, messageStart);
        QFETCH(QStringList, buttons);
        QFETCH(QString, pressed);
        QFETCH(std::optional<ErrorDialogActionType>, expected);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        // The page it opens over: the navigator's last route is never dismissed.
        window.navigator().open(new QWidget, hv::RouteOptions::page());
        // The dialog's task is kept and awaited at the end, since the dialog has to stay open
        // while its texts are read and its button is pressed.
        auto choice = hv::ErrorDialog::show(window.navigator(), type);
        // The dialog is the route opened last, so it is on top of the stack. The pointer is used
        // only up to the key or click that closes the dialog.
        const QWidget *dialog = window.navigator().widgetOf(window.navigator().stack().top());
        QCOMPARE(buttonTexts(dialog), buttons);
        QVERIFY(labelTexts(dialog).constFirst().startsWith(messageStart));
        if (pressed.isEmpty()) {
            window.press(Qt::Key_Escape);
        } else {
            window.click(dialog->findChild<QWidget *>(pressed));
        }
        QCOMPARE(hv::test::awaitTask(std::move(choice), 5s), expected);
    }

    // `lines` is the number of text lines visible and `cut` tells whether the last one ends in an
    // ellipsis. The count must give the full number of texts even where the names themselves are
    // cut.
    void listErrorPageCountsAndCutsItsTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QStringList many;
        // The names run from user-0 to user-199: 10 of 6 characters, 90 of 7 and 100 of 8, so 1490
        // in all. With 199 separators of 2 characters the joined text has 1888, far more than two
        // lines show.
        for (int i = 0; i < 200; ++i) {
            many.append(u"user-%1"_s.arg(i));
        }
        QTest::newRow("empty") << QStringList() << u"0件"_s << 0 << false;
        QTest::newRow("short") << QStringList{u"alpha"_s, u"拠点A"_s} << u"2件"_s << 1 << false;
        QTest::newRow("long") << many << u"200件"_s << 2 << true;
    }

    void listErrorPageCountsAndCutsItsTexts()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, count);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        NavigatorWindow window;
        auto closed = hv::ListErrorPage::show(window.navigator(), u"削除できません"_s, texts, false);
        QWidget *page = window.navigator().widgetOf(window.navigator().stack().top());
        QVERIFY(labelTexts(page).contains(count));
        const auto *items = page->findChild<hv::ElidedLabel *>(u"items"_s);
        QVERIFY(items);
        const QStringList shown = items->visibleLines();
        QCOMPARE(shown.size(), lines);
        // The emptiness test comes first because constLast may not be called on an empty list. For
        // the "empty" row it makes the left side false, which is what `cut` expects.
        QCOMPARE(!shown.isEmpty() && shown.constLast().endsWith(u'…'), cut);
        if (!cut) {
            // Uncut lines must give back the whole text: the "short" row reads "alpha, 拠点A", and
            // the "empty" row compares two empty strings.
            QCOMPARE(shown.join(QString()), texts.join(u", "_s));
        }
        // Even an empty list keeps its line.
        QVERIFY(items->height() >= items->fontMetrics().lineSpacing());
        // Esc must leave this page open, unlike the error dialog above, so the task is still
        // pending when the close button is clicked.
        window.press(Qt::Key_Escape);
        QVERIFY(window.navigator().stack().top().isOpen());
        window.click(page->findChild<QWidget *>(u"closeButton"_s));
        hv::test::awaitTask(std::move(closed), 5s);
    }

    void gradientButtonIgnoresClicksWhileDisabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    void gradientButtonIgnoresClicksWhileDisabled()
    {
        QFETCH(bool, enabled);
        // The caller gives just the width, 274; the height of 56 checked below comes from the
        // button itself. The pixel read further down, at y 28, is therefore halfway down the
        // button.
        hv::GradientButton button(u"ログイン"_s, 274);
        button.setEnabled(enabled);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.size(), enabled ? 1 : 0);
        QCOMPARE(button.size(), QSize(274, 56));
        // Left of the label, away from the rounded corners.
        const QColor fill = button.grab().toImage().pixelColor(24, 28);
        if (enabled) {
            // The enabled fill is held to a range, strong blue with little red, because a gradient
            // has no single colour to compare. The disabled fill is flat and must match the
            // style's colour exactly.
            QVERIFY2(fill.blue() > 200 && fill.red() < 60, qPrintable(fill.name()));
        } else {
            QCOMPARE(fill.name(), hv::AppStyle::kDisabledFill.name());
        }
    }

    void deletePageTitleDescriptionShowsTheWarningOnlyWhenGiven_data()
    {
        QTest::addColumn<std::optional<QString>>("warning");
        QTest::newRow("with warning") << std::optional(u"拠点に紐づく全てのRPも削除されます"_s);
        QTest::newRow("without warning") << std::optional<QString>();
    }

    void deletePageTitleDescriptionShowsTheWarningOnlyWhenGiven()
    {
        QFETCH(std::optional<QString>, warning);
        const hv::DeletePageTitleDescription heading(u"拠点を削除"_s, u"以下の拠点を削除します。よろしいですか？"_s,
                                                     warning);
        const auto *line = heading.findChild<QLabel *>(u"warning"_s);
        // Without a warning the label must not exist at all; one that is present but hidden or
        // empty would still be found here and fail the row.
        QCOMPARE(line != nullptr, warning.has_value());
        if (line) {
            QCOMPARE(line->text(), *warning);
            QCOMPARE(line->palette().color(QPalette::WindowText), hv::AppStyle::kDanger);
        }
    }

    // A link as wide as its room shows its whole text when it fits, and else keeps its start and ends with "…".
    void elidedLinkCutsOnlyWhatItsRoomCannotHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("room");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short Japanese name, wide room") << u"資料.pdf"_s << 400 << true;
        QTest::newRow("short Latin name, wide room") << u"guide.pdf"_s << 400 << true;
        // Many Qt widgets read an ampersand in their text as a shortcut mark and do not draw it,
        // so this row requires the name to come back with it in place.
        QTest::newRow("an ampersand") << u"A&B 資料.pdf"_s << 400 << true;
        QTest::newRow("long name, narrow room")
            << u"令和八年度_河川敷臨時離着陸場_周辺状況及び進入経路の確認資料_最終版.pdf"_s << 240 << false;
    }

    void elidedLinkCutsOnlyWhatItsRoomCannotHold()
    {
        QFETCH(QString, name);
        QFETCH(int, room);
        QFETCH(bool, whole);
        QWidget panel;
        panel.setFixedWidth(room);
        auto *row = new QHBoxLayout(&panel);
        // With the margins at zero the link has the full `room` to itself, so the row's number is
        // the exact limit that its width is checked against.
        row->setContentsMargins(0, 0, 0, 0);
        auto *link = new hv::ElidedLink(name);
        hv::dressAsAttachmentLink(link, hv::AppStyle::kPrimary);
        // The left alignment lets the link keep its own width instead of being stretched over the
        // row.
        row->addWidget(link, 0, Qt::AlignLeft);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(link->width() <= room);
        if (whole) {
            QCOMPARE(link->shownText(), name);
        } else {
            QVERIFY(link->shownText().endsWith(u'…'));
            // The ellipsis is one character, so chopping one leaves the part of the name that was
            // kept. That part must be an unchanged start of the name: "令和八…" would leave "令和八".
            QVERIFY(name.startsWith(link->shownText().chopped(1)));
        }
    }

    // The state is read straight after show and hide, with no event loop turn between them, so
    // spinning has to start and stop within those calls.
    void progressIndicatorSpinsOnlyWhileVisible()
    {
        hv::CircularProgressIndicator indicator;
        QVERIFY(!indicator.isSpinning());
        indicator.show();
        QVERIFY(indicator.isSpinning());
        indicator.hide();
        QVERIFY(!indicator.isSpinning());
    }

    // The busy overlay's caption stands under its spinning indicator, both in the middle of the window, in the
    // overlay's white on its barrier; the overlay closes by its handle.
    void theBusyOverlayShowsItsCaptionUnderTheSpinner()
    {
        NavigatorWindow window;
        const hv::RouteHandle overlay = hv::FullScreenProgressIndicator::show(window.navigator(), u"保存しています…"_s);
        QWidget *notice = window.top();
        QVERIFY(notice);
        QCOMPARE(notice->objectName(), u"fullScreenProgressNotice"_s);
        auto *spinner = notice->findChild<hv::CircularProgressIndicator *>(u"fullScreenProgressIndicator"_s);
        auto *caption = notice->findChild<QLabel *>(u"fullScreenProgressCaption"_s);
        QVERIFY(spinner && caption);
        // The overlay is opened through the navigator, so the spinner gets some time to start,
        // where the bare indicator above is checked at once.
        QTRY_VERIFY(spinner->isSpinning());
        QCOMPARE(caption->text(), u"保存しています…"_s);
        // Plain text keeps a caption holding markup characters from being read as rich text.
        QCOMPARE(caption->textFormat(), Qt::PlainText);
        QCOMPARE(caption->palette().color(QPalette::WindowText), hv::AppStyle::kProgressCaption.colour);
        // Both rectangles are mapped to the navigator's coordinates, because positions taken from
        // different parents could not be compared.
        const QRect spinnerArea(spinner->mapTo(&window.navigator(), QPoint()), spinner->size());
        const QRect captionArea(caption->mapTo(&window.navigator(), QPoint()), caption->size());
        // QRect::bottom() is the last row inside the rectangle, top + height - 1. A spinner at y
        // 100 with a height of 48 ends at 147, and the caption may start there or lower.
        QVERIFY(captionArea.top() >= spinnerArea.bottom());
        const QPoint middle = window.navigator().rect().center();
        // Rectangle centres are whole pixels, so an odd and an even width can differ by one: from
        // x 0, a width of 100 has its centre at 49 and a width of 101 at 50.
        QVERIFY(std::abs(spinnerArea.center().x() - middle.x()) <= 1);
        QVERIFY(std::abs(captionArea.center().x() - middle.x()) <= 1);
        // Vertically it is the pair that is centred, not either part, so the two rectangles are
        // joined before the comparison.
        QVERIFY(std::abs(spinnerArea.united(captionArea).center().y() - middle.y()) <= 1);

        QVERIFY(window.navigator().close(overlay));
        QVERIFY(!overlay.isOpen());
    }

    // The keypad's Enter arrives with the keypad modifier set, which must not count as a held
    // modifier, while Ctrl must stop the click.
    void focusedInkButtonsAnswerEnterReturnAndSpace_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Enter on the keypad") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << Qt::Key_Space << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Ctrl+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::newRow("a letter") << Qt::Key_A << Qt::KeyboardModifiers() << 0;
    }

    void focusedInkButtonsAnswerEnterReturnAndSpace()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, clicks);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        auto *page = new QWidget;
        auto *button = new hv::GradientButton(u"保存"_s, 160, page);
        window.navigator().open(page, hv::RouteOptions::page().withDismissable(false));
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // The key goes to the window and not to the button, so it arrives by way of the focus set
        // above. A key click is both press and release, which covers buttons that act on either.
        QTest::keyClick(window.handle(), key, modifiers);
        QCOMPARE(clicked.size(), clicks);
        // A key held down clicks once, not once per repeat.
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(button, &repeat);
        // The count is the total so far, so a repeat must add nothing: 1 stays 1, and the rows
        // that expect 0 stay at 0.
        QCOMPARE(clicked.size(), clicks);
    }

    // For errorWithRetry the last button is the cancel one, so a quick Enter closes the dialog and
    // does not start another try.
    void alertDialogsFocusTheirLastButtonSoEnterAnswersThem_data()
    {
        QTest::addColumn<std::optional<ErrorDialogType>>("type"); // none: the list box
        QTest::addColumn<QString>("focusedText");
        QTest::newRow("errorWithRetry") << std::optional(ErrorDialogType::errorWithRetry) << u"キャンセル"_s;
        QTest::newRow("error") << std::optional(ErrorDialogType::error) << u"閉じる"_s;
        QTest::newRow("list") << std::optional<ErrorDialogType>() << u"閉じる"_s;
    }

    void alertDialogsFocusTheirLastButtonSoEnterAnswersThem()
    {
        QFETCH(std::optional<ErrorDialogType>, type);
        QFETCH(QString, focusedText);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        auto *page = new QLineEdit;
        window.navigator().open(page, hv::RouteOptions::page());
        // The page's line edit holds the focus first, so finding it on a dialog button afterwards
        // shows that the dialog took it over.
        page->setFocus();
        // The two show functions return different task types, so each has its own optional and one
        // of them is filled per row. The filled one decides further down which task is awaited.
        std::optional<QCoro::Task<std::optional<ErrorDialogActionType>>> choice;
        std::optional<QCoro::Task<>> closed;
        if (type) {
            choice.emplace(hv::ErrorDialog::show(window.navigator(), *type, false));
        } else {
            closed.emplace(hv::ListErrorPage::show(window.navigator(), u"削除できません"_s, {u"pilot1"_s}, false));
        }
        const QWidget *dialog = window.navigator().widgetOf(window.navigator().stack().top());
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        // The cast gives null when the focus is still in the line edit or nowhere, so this check
        // must come before the text is read.
        QVERIFY(focused && dialog->isAncestorOf(focused));
        QCOMPARE(focused->text(), focusedText);
        window.press(Qt::Key_Return);
        if (choice) {
            QCOMPARE(hv::test::awaitTask(std::move(*choice), 5s), std::optional(ErrorDialogActionType::close));
        } else {
            hv::test::awaitTask(std::move(*closed), 5s);
        }
        // One route left means that the dialog has gone and the page under it has stayed.
        QCOMPARE(window.navigator().stack().routes().size(), 1);
    }
};

// Supplies main with the application object. The test class is declared in a source file, so its
// moc output has to be included after it.
QTEST_MAIN(TestSharedWidgets)
#include "tst_shared_widgets.moc"
