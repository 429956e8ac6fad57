/*
 * Drives a Navigator with real widgets and simulated input, and checks which routes close, what
 * their awaiters receive, where dialogs sit and where the keyboard focus goes. Tests build a fresh
 * NavigatorWindow, open parentless widgets as routes, then press keys, click, or call close, pop
 * and replace. A closing value travels through the route's result into a task, which awaitTask
 * turns into an optional; a dismissal or a forced close arrives as nullopt. Tasks are obtained
 * before the route closes and awaited afterwards. Tests that depend on the keyboard focus first
 * verify that the window is active. Data functions supply the rows for the test of the same name.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "common/constant/error_dialog_type.h"
#include "support/await_task.h"
#include "support/navigator_window.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using hv::Navigator;
using hv::RouteBarrier;
using hv::RouteHandle;
using hv::RouteKind;
using hv::RouteOptions;
using hv::test::NavigatorWindow;

namespace {

// Time limit handed to every awaitTask call here; the waits on widgets and layout use Qt's own
// polling macros instead.
constexpr auto kLimit = 5s;

// Returns a widget without a parent, so it must be handed to a navigator or a layout, which takes
// it over. The fixed size keeps geometry checks exact: the route's alignment alone decides where
// the box goes.
QWidget *fixedBox(QSize size)
{
    auto *box = new QWidget;
    box->setFixedSize(size);
    return box;
}

// A page with a button and two inputs; Enter in the second one counts as a submit.
struct FormPage {
    // Declared before the controls because members are initialised in declaration order and each
    // control takes this widget as its parent.
    QWidget *widget = new QWidget;
    QPushButton *button = new QPushButton(u"button"_s, widget);
    QLineEdit *first = new QLineEdit(widget);
    QLineEdit *second = new QLineEdit(widget);
    int submits = 0;

    // The struct does not delete its widget; the navigator does once the route is opened. Manual
    // geometry keeps the controls in the page's upper left, so a dialog aligned to the bottom
    // right leaves the button free to be clicked.
    FormPage()
    {
        button->setGeometry(10, 10, 100, 30);
        first->setGeometry(10, 50, 100, 30);
        second->setGeometry(10, 90, 100, 30);
        // The lambda holds this struct's address, so a copy would not receive the counts. The
        // widget is the connection's context, which ends the connection when the widget goes.
        QObject::connect(second, &QLineEdit::returnPressed, widget, [this] { ++submits; });
    }
};

// How a test tries to dismiss a route. The click's target is up to the test: the button of the
// page below in one, a bare corner of the navigator in another.
enum class Input { escape, outsideClick };

// The kinds of route a screen opens: a page, a dialog the user may dismiss, one nobody may, and a popup
// without a barrier (a detail over the map).
enum class Kind { page, dialog, fixedDialog, popup };
// Where the focus is as Esc comes, or a click beside the route.
enum class Focus { textBox, closedDropdown, openDropdown, nothing, barrierClick };

// Maps each test kind to the options a caller would build. The popup is a dialog without a
// barrier, aligned to the bottom right so that it stays clear of the corner the tests click.
RouteOptions optionsOf(Kind kind)
{
    switch (kind) {
    case Kind::page:
        return RouteOptions::page();
    case Kind::dialog:
        return RouteOptions::dialog();
    case Kind::fixedDialog:
        return RouteOptions::dialog().withDismissable(false);
    case Kind::popup:
        return RouteOptions::dialog().withBarrier(RouteBarrier::none()).withAlignment({1, 1});
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler warn when a new Kind is not handled above.
    return {};
}

// A route with a text box and a dropdown, each of which uses no Esc of its own but for the open list.
struct InputRoute {
    QWidget *widget = new QWidget;
    QLineEdit *text = new QLineEdit(widget);
    QComboBox *dropdown = new QComboBox(widget);

    // The minimum size matters for the dialog kinds, which are sized by their content; without it
    // the manually placed children would not give the route a usable size.
    InputRoute()
    {
        widget->setMinimumSize(240, 120);
        text->setGeometry(10, 10, 200, 30);
        dropdown->setGeometry(10, 60, 200, 30);
        dropdown->addItems({u"one"_s, u"two"_s});
    }
};

} // namespace

// These macros specialise a Qt template, so they must stand at global scope, outside the anonymous
// namespace. The types travel through QVariant between the data functions and QFETCH.
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(RouteBarrier::Kind)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Focus)
Q_DECLARE_METATYPE(RouteOptions)

class TestNavigator final : public QObject
{
    Q_OBJECT

private slots:
    // The two result columns are separate because a barrier swallows the click even when that
    // click closes the dialog. Without a barrier the click passes to the page and leaves the
    // dialog open, although it is dismissable.
    void dismissalFollowsTheRouteOptions_data()
    {
        QTest::addColumn<RouteBarrier::Kind>("barrier");
        QTest::addColumn<bool>("dismissable");
        QTest::addColumn<Input>("input");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("reachesPage");
        QTest::newRow("Esc, dismissable") << RouteBarrier::Kind::colour << true << Input::escape << true << false;
        QTest::newRow("Esc, not dismissable") << RouteBarrier::Kind::colour << false << Input::escape << false << false;
        QTest::newRow("barrier click, dismissable")
            << RouteBarrier::Kind::colour << true << Input::outsideClick << true << false;
        QTest::newRow("barrier click, not dismissable")
            << RouteBarrier::Kind::colour << false << Input::outsideClick << false << false;
        QTest::newRow("transparent barrier click, not dismissable")
            << RouteBarrier::Kind::transparent << false << Input::outsideClick << false << false;
        QTest::newRow("no barrier: the click reaches the page")
            << RouteBarrier::Kind::none << true << Input::outsideClick << false << true;
    }

    // Opens a dialog over a page whose button serves as the outside target. The 200 x 100 dialog
    // sits at the bottom right, so it never covers the button and only the barrier can stop the
    // click.
    void dismissalFollowsTheRouteOptions()
    {
        QFETCH(RouteBarrier::Kind, barrier);
        QFETCH(bool, dismissable);
        QFETCH(Input, input);
        QFETCH(bool, closes);
        QFETCH(bool, reachesPage);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        FormPage page;
        window.navigator().open(page.widget, RouteOptions::page());
        QSignalSpy pageClicks(page.button, &QPushButton::clicked);
        const RouteHandle dialog = window.navigator().open(
            fixedBox({200, 100}),
            RouteOptions::dialog().withBarrier({barrier, {}}).withDismissable(dismissable).withAlignment({1, 1}));
        // Taken while the route is still open, so that the same task can report either the
        // dismissal or the later close by code.
        auto result = Navigator::resultOf<int>(dialog);

        if (input == Input::escape) {
            window.press(Qt::Key_Escape);
        } else {
            window.click(page.button);
        }

        QCOMPARE(dialog.isOpen(), !closes);
        QCOMPARE(pageClicks.size(), reachesPage ? 1 : 0);
        if (closes) {
            QCOMPARE(hv::test::awaitTask(std::move(result), kLimit), std::nullopt);
        } else {
            // Closing with 3 proves that the refused input left the route's result pending: had it
            // been completed already, the awaiter would not get this value.
            window.navigator().close(dialog, 3);
            QCOMPARE(hv::test::awaitTask(std::move(result), kLimit), 3);
        }
    }

    // Esc closes what a click on the barrier would close, whatever holds the focus in the route, and never a page;
    // an open dropdown list takes its own Esc first.
    void escapeClosesOnlyDismissableDialogsAndPopups_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Focus>("focus");
        QTest::addColumn<bool>("closes");
        const QList<std::pair<Kind, const char *>> kinds{{Kind::page, "page"},
                                                         {Kind::dialog, "dialog"},
                                                         {Kind::fixedDialog, "fixed dialog"},
                                                         {Kind::popup, "popup"}};
        const QList<std::pair<Focus, const char *>> inputs{{Focus::textBox, "Esc in a text box"},
                                                           {Focus::closedDropdown, "Esc on a closed dropdown"},
                                                           {Focus::openDropdown, "Esc twice over an open list"},
                                                           {Focus::nothing, "Esc with nothing focused"},
                                                           {Focus::barrierClick, "click beside it"}};
        // Crosses 4 kinds with 5 inputs into 20 rows. Nine of them close: all five for the dialog,
        // and four for the popup, whose missing barrier rules out the click. Pages and fixed
        // dialogs stay open in every row.
        for (const auto &[kind, kindName] : kinds) {
            for (const auto &[focus, focusName] : inputs) {
                // A popup has no barrier: a click beside it goes to the route below.
                const bool closes = (kind == Kind::dialog || (kind == Kind::popup && focus != Focus::barrierClick));
                QTest::addRow("%s, %s", kindName, focusName) << kind << focus << closes;
            }
        }
    }

    // Opens the route over a page, applies one input and checks that at most the top route went.
    // The page below must survive in every row, even where Esc is pressed twice.
    void escapeClosesOnlyDismissableDialogsAndPopups()
    {
        QFETCH(Kind, kind);
        QFETCH(Focus, focus);
        QFETCH(bool, closes);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        FormPage below;
        window.navigator().open(below.widget, RouteOptions::page());
        InputRoute route;
        const RouteHandle handle = window.navigator().open(route.widget, optionsOf(kind));
        QVERIFY(QTest::qWaitForWindowExposed(route.widget));
        // Marks the lower page, so that the final comparison shows that the input meant for the
        // route above did not alter its text.
        below.first->setText(u"kept"_s);

        switch (focus) {
        case Focus::textBox:
            route.text->setFocus();
            window.press(Qt::Key_Escape);
            break;
        case Focus::closedDropdown:
            route.dropdown->setFocus();
            window.press(Qt::Key_Escape);
            break;
        case Focus::openDropdown:
            route.dropdown->setFocus();
            route.dropdown->showPopup();
            // The list opens as a popup window of its own; the key must not be sent until Qt
            // reports it as active.
            QTRY_VERIFY(QApplication::activePopupWidget());
            // The open list grabs the keyboard, so its window gets the key (the offscreen platform has no grab).
            QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_Escape);
            // The list has to be gone before the second Esc, or that key would not test the route.
            // The route itself must still be open at this point, even a dismissable one.
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QVERIFY2(handle.isOpen(), "the first Esc belongs to the open list");
            // The focus goes back to the box as the window takes the keyboard back (offscreen does not hand it back).
            route.dropdown->setFocus();
            window.press(Qt::Key_Escape);
            break;
        case Focus::nothing:
            // Puts the focus on the navigator itself, so Esc arrives without passing through
            // either input of the route.
            window.navigator().setFocus();
            QVERIFY(!route.text->hasFocus() && !route.dropdown->hasFocus());
            window.press(Qt::Key_Escape);
            break;
        case Focus::barrierClick:
            // The lower left corner of the 800 x 600 area. It lies within the 40 pixel side inset,
            // so no dialog covers it, and the popup is at the opposite side. For a page, which
            // fills the area, the click lands on the page itself.
            window.click(QPoint(5, 595));
            break;
        }

        QCOMPARE(handle.isOpen(), !closes);
        // The lower page always counts as one route; the tested route adds the second when it
        // stays open.
        QCOMPARE(window.navigator().stack().routes().size(), closes ? 1 : 2);
        QVERIFY(below.widget->isVisible());
        QCOMPARE(below.first->text(), u"kept"_s);
    }

    // Whatever the route's options say, the navigator keeps its last route: the window is never left empty.
    void noDismissEmptiesTheNavigator_data()
    {
        QTest::addColumn<RouteOptions>("options");
        QTest::addColumn<Input>("input");
        QTest::newRow("page, Esc") << RouteOptions::page() << Input::escape;
        QTest::newRow("page marked dismissable, Esc") << RouteOptions::page().withDismissable(true) << Input::escape;
        QTest::newRow("dismissable dialog alone, Esc") << RouteOptions::dialog() << Input::escape;
        QTest::newRow("dismissable dialog alone, click beside") << RouteOptions::dialog() << Input::outsideClick;
    }

    // Opens a single route and tries to dismiss it, then closes it by code. The rule binds user
    // input only: close may still empty the stack.
    void noDismissEmptiesTheNavigator()
    {
        QFETCH(RouteOptions, options);
        QFETCH(Input, input);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        InputRoute route;
        const RouteHandle handle = window.navigator().open(route.widget, options);
        route.text->setFocus();
        if (input == Input::escape) {
            // Two presses, so that a refused Esc cannot leave a state in which the next one
            // succeeds.
            window.press(Qt::Key_Escape);
            window.press(Qt::Key_Escape);
        } else {
            // This point is inside the 40 x 24 inset around dialogs, so it hits the barrier and
            // not the centred route.
            window.click(QPoint(5, 5));
        }
        QVERIFY(handle.isOpen());
        QVERIFY(route.widget->isVisible());
        // Code may still close it.
        QVERIFY(window.navigator().close(handle));
        QVERIFY(window.navigator().stack().routes().isEmpty());
    }

    void dialogsSitAtTheirAlignment_data()
    {
        QTest::addColumn<QPointF>("alignment");
        QTest::addColumn<QPoint>("topLeft");
        // 800 x 600 less the insets of 40 and 24 leaves 520 x 452 of free space around a 200 x 100 dialog.
        QTest::newRow("centre") << QPointF(0, 0) << QPoint(300, 250);
        // Alignment runs from -1 to 1 on each axis, and the insets are always kept: the corner is
        // (40, 24), not (0, 0).
        QTest::newRow("top left") << QPointF(-1, -1) << QPoint(40, 24);
        QTest::newRow("bottom right") << QPointF(1, 1) << QPoint(560, 476);
        // The offset is the inset plus the free space times (1 + alignment) / 2: 40 + 520 x 1.93 /
        // 2 = 541.8, rounded to 542. Vertically, 24 + 452 / 2 = 250.
        QTest::newRow("right edge, centred") << QPointF(0.93, 0) << QPoint(542, 250);
    }

    void dialogsSitAtTheirAlignment()
    {
        QFETCH(QPointF, alignment);
        QFETCH(QPoint, topLeft);
        NavigatorWindow window;
        QWidget *box = fixedBox({200, 100});
        window.navigator().open(box, RouteOptions::dialog().withAlignment(alignment));
        // Read without running the event loop, so open itself must have placed and sized the
        // dialog by the time it returns.
        QCOMPARE(box->mapTo(&window.navigator(), QPoint(0, 0)), topLeft);
        QCOMPARE(box->size(), QSize(200, 100));
    }

    // A shown dialog whose content grows or shrinks keeps its top, so what the user points at stays put; it moves
    // up only as far as the window's bottom asks, and a new window size centres it again.
    void aShownDialogKeepsItsTopAsItsContentChanges_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        // Centred at 250 (see above); the area ends at 576.
        QTest::newRow("grows") << 200 << 250;
        QTest::newRow("shrinks") << 50 << 250;
        QTest::newRow("grows past the bottom") << 400 << 176;
    }
    // Changes the content of a visible dialog, checks that the top holds, then resizes the window
    // and checks that the dialog is centred afresh.
    void aShownDialogKeepsItsTopAsItsContentChanges()
    {
        QFETCH(int, height);
        QFETCH(int, top);
        NavigatorWindow window;
        auto *dialog = new QWidget;
        auto *layout = new QVBoxLayout(dialog);
        // Without margins the dialog is exactly as tall as its content, so the height column
        // applies to both.
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *content = fixedBox({200, 100});
        layout->addWidget(content);
        window.navigator().open(dialog, RouteOptions::dialog());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->repaint(); // now on the screen
        QCOMPARE(dialog->mapTo(&window.navigator(), QPoint(0, 0)), QPoint(300, 250));

        content->setFixedHeight(height);
        // The new height reaches the dialog through a posted layout request, hence the wait. The
        // position is then compared at once, so size and position must change together.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->height(), height, 5000);
        QCOMPARE(dialog->mapTo(&window.navigator(), QPoint(0, 0)), QPoint(300, top));

        // The taller window leaves 700 - 48 = 652 pixels between the insets. A dialog of height 50
        // moves to 24 + 602 / 2 = 325, and one of 400 to 24 + 252 / 2 = 150, giving up the top it
        // had kept before.
        window.navigator().window()->resize(800, 700);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->mapTo(&window.navigator(), QPoint(0, 0)),
                                  QPoint(300, 24 + (652 - height) / 2), 5000);
    }

    // A page takes the whole area with no inset. The first comparison is immediate, as open sizes
    // the page; the second waits for the window's resize to reach it.
    void pagesFillTheNavigatorAndFollowItsSize()
    {
        NavigatorWindow window;
        auto *page = new QWidget;
        window.navigator().open(page, RouteOptions::page());
        QCOMPARE(page->size(), window.navigator().size());
        window.navigator().window()->resize(640, 480);
        QTRY_COMPARE_WITH_TIMEOUT(page->size(), QSize(640, 480), 5000);
    }

    void closeValuesReachTheAwaiterOnlyWithTheAwaitedType_data()
    {
        QTest::addColumn<bool>("withValue");
        QTest::addColumn<bool>("ofAwaitedType");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("value") << true << true << std::optional<int>(7);
        QTest::newRow("no value") << false << true << std::optional<int>();
        QTest::newRow("value of another type") << true << false << std::optional<int>();
    }

    // Closes the route through a child of its widget, which shows that close accepts any widget
    // inside the route. The value is type-erased, so a QString "7" given to an awaiter of int
    // arrives as nullopt and is not converted.
    void closeValuesReachTheAwaiterOnlyWithTheAwaitedType()
    {
        QFETCH(bool, withValue);
        QFETCH(bool, ofAwaitedType);
        QFETCH(std::optional<int>, expected);
        NavigatorWindow window;
        QWidget *box = fixedBox({100, 100});
        auto result = window.navigator().push<int>(box);
        auto *inside = new QWidget(box);
        std::any value;
        if (withValue) {
            value = ofAwaitedType ? std::any(7) : std::any(u"7"_s);
        }
        QVERIFY(window.navigator().close(inside, value));
        QCOMPARE(hv::test::awaitTask(std::move(result), kLimit), expected);
    }

    // An awaiter may rely on the result without touching a widget that is going away, so the order
    // of completion and deletion matters.
    void theResultIsCompleteBeforeTheRouteWidgetIsDeleted()
    {
        NavigatorWindow window;
        QWidget *box = fixedBox({100, 100});
        const RouteHandle route = window.navigator().open(box);
        bool completeAtDeletion = false;
        // Samples the result at the very moment of destruction. The flag starts as false, so a
        // missing signal fails the test just as a late result does.
        connect(box, &QObject::destroyed, this, [&] { completeAtDeletion = route.result().await_ready(); });
        QPointer<QWidget> watch(box);
        window.navigator().pop(1);
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 5000);
        QVERIFY(completeAtDeletion);
    }

    // Replacing the whole stack completes each old route with nullopt, including a dialog that the
    // user could not dismiss. The new route is pending until pop gives it 2.
    void replaceAllResumesPendingAwaitersWithoutValue()
    {
        NavigatorWindow window;
        Navigator &navigator = window.navigator();
        // Guarded pointers, because the navigator deletes these widgets after the replacement and
        // the test has to observe that.
        QPointer<QWidget> first = fixedBox({100, 100});
        QPointer<QWidget> second = fixedBox({100, 100});
        auto firstResult = navigator.push<int>(first);
        auto secondResult = navigator.push<int>(second, RouteOptions::dialog().withDismissable(false));
        auto *home = new QWidget;
        auto homeResult = navigator.replaceAll<int>(home, RouteOptions::page());
        QCOMPARE(hv::test::awaitTask(std::move(firstResult), kLimit), std::nullopt);
        QCOMPARE(hv::test::awaitTask(std::move(secondResult), kLimit), std::nullopt);
        QCOMPARE(navigator.stack().routes().size(), 1);
        QCOMPARE(navigator.widgetOf(navigator.stack().top()), home);
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), 5000);
        navigator.pop(2);
        QCOMPARE(hv::test::awaitTask(std::move(homeResult), kLimit), 2);
    }

    void replaceClosesOnlyTheTopRoute()
    {
        NavigatorWindow window;
        Navigator &navigator = window.navigator();
        auto lowerResult = navigator.push<int>(fixedBox({100, 100}));
        auto upperResult = navigator.push<int>(fixedBox({100, 100}));
        auto *replacement = fixedBox({100, 100});
        // The last argument is the closing value of the route being replaced, not of the new one,
        // so the upper awaiter gets 4.
        auto replacementResult = navigator.replace<int>(replacement, {}, 4);
        QCOMPARE(hv::test::awaitTask(std::move(upperResult), kLimit), 4);
        QCOMPARE(navigator.stack().routes().size(), 2);
        QCOMPARE(navigator.widgetOf(navigator.stack().top()), replacement);
        // Pops come off the top: 5 goes to the replacement and 6 to the lower route, whose task
        // stayed pending through the replacement.
        navigator.pop(5);
        navigator.pop(6);
        QCOMPARE(hv::test::awaitTask(std::move(replacementResult), kLimit), 5);
        QCOMPARE(hv::test::awaitTask(std::move(lowerResult), kLimit), 6);
    }

    // A handle closes its route wherever it is in the stack. Here the progress overlay goes from
    // beneath the error dialog, which must remain open and still answer its button.
    void theOverlayClosesByItsHandleUnderAnErrorDialog()
    {
        NavigatorWindow window;
        Navigator &navigator = window.navigator();
        const RouteHandle overlay = hv::FullScreenProgressIndicator::show(navigator);
        auto choice = hv::ErrorDialog::show(navigator, hv::ErrorDialogType::error, false);
        // The top is read straight after show, so the dialog's route must already be on the stack
        // when show returns.
        const RouteHandle dialog = navigator.stack().top();
        QVERIFY(navigator.close(overlay));
        QVERIFY(!overlay.isOpen());
        QCOMPARE(navigator.stack().routes(), QList<RouteHandle>{dialog});
        window.click(navigator.widgetOf(dialog)->findChild<QWidget *>(u"closeButton"_s));
        QCOMPARE(hv::test::awaitTask(std::move(choice), kLimit), hv::ErrorDialogActionType::close);
    }

    // Counts submits to see whether Return gets through: one before the overlay, none while it is
    // up, and one more after it closes.
    void keysCannotReachThePageUnderTheOverlay()
    {
        NavigatorWindow window;
        QVERIFY(window.isActive());
        FormPage page;
        window.navigator().open(page.widget, RouteOptions::page());
        page.second->setFocus();
        window.press(Qt::Key_Return);
        QCOMPARE(page.submits, 1);

        const RouteHandle overlay = hv::FullScreenProgressIndicator::show(window.navigator());
        QVERIFY(!page.widget->isAncestorOf(QApplication::focusWidget()));
        // Tab comes before each Return, to try whether moving the focus leads back into the page.
        for (int i = 0; i < 3; ++i) {
            window.press(Qt::Key_Tab);
            window.press(Qt::Key_Return);
        }
        // Code that focuses an input under the overlay does not open a way either.
        page.second->setFocus();
        window.press(Qt::Key_Return);
        QCOMPARE(page.submits, 1);
        QVERIFY(!page.widget->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(page.second->isEnabled()); // the page keeps its look: nothing under the overlay is disabled

        window.navigator().close(overlay);
        // The input focused in the page gets the focus back without any click, so the next Return
        // submits again.
        QCOMPARE(QApplication::focusWidget(), page.second);
        window.press(Qt::Key_Return);
        QCOMPARE(page.submits, 2);
    }

    void aRouteGetsTheFocusItChoseWhileBuilt()
    {
        NavigatorWindow window;
        QVERIFY(window.isActive());
        FormPage page;
        // Set before the page is opened: Qt remembers the choice in the unshown widget, and the
        // navigator must honour it when the route appears.
        page.first->setFocus();
        window.navigator().open(page.widget, RouteOptions::page());
        QCOMPARE(QApplication::focusWidget(), page.first);
        // A route that chose nothing gets no focused button, so Space or Enter cannot press one by surprise.
        FormPage dialog;
        dialog.widget->setFixedSize(200, 150);
        window.navigator().open(dialog.widget);
        QVERIFY(!dialog.widget->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!page.widget->isAncestorOf(QApplication::focusWidget()));
    }

    // With three focusable controls, four presses go round once and wrap, so exactly three
    // distinct widgets are seen. Backtab repeats this in the other direction, and each step checks
    // that the page below is never entered.
    void tabCyclesWithinTheTopDialog()
    {
        NavigatorWindow window;
        QVERIFY(window.isActive());
        FormPage page;
        window.navigator().open(page.widget, RouteOptions::page());
        FormPage dialog;
        dialog.widget->setFixedSize(200, 150);
        window.navigator().open(dialog.widget);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QSet<QWidget *> visited;
            for (int i = 0; i < 4; ++i) {
                window.press(key);
                QWidget *focus = QApplication::focusWidget();
                QVERIFY2(dialog.widget->isAncestorOf(focus), "the focus left the dialog");
                visited.insert(focus);
            }
            QCOMPARE(visited.size(), 3);
        }
    }

    // Covers a widget destroyed by someone other than the navigator. The route must not stay on
    // the stack with a dangling widget, nor leave its awaiter waiting.
    void aDeletedRouteWidgetClosesItsRoute()
    {
        NavigatorWindow window;
        QWidget *box = fixedBox({100, 100});
        auto result = window.navigator().push<int>(box);
        delete box;
        QCOMPARE(hv::test::awaitTask(std::move(result), kLimit), std::nullopt);
        QVERIFY(window.navigator().stack().routes().isEmpty());
    }

    void aDeletedNavigatorResumesItsAwaitersWithoutValue()
    {
        // Held by pointer so that the navigator can be destroyed while the task lives on; the task
        // must then finish with nullopt.
        auto window = std::make_unique<NavigatorWindow>();
        auto result =
            window->navigator().push<int>(fixedBox({100, 100}), RouteOptions::dialog().withDismissable(false));
        window.reset();
        QCOMPARE(hv::test::awaitTask(std::move(result), kLimit), std::nullopt);
    }

    // The lookup works from a widget nested in a route and also from the window that contains the
    // navigator. A widget outside any navigator yields nullptr from of and a null handle from
    // routeOf.
    void ofFindsTheNavigatorOfAWidget()
    {
        NavigatorWindow window;
        QWidget *box = fixedBox({100, 100});
        auto *inside = new QWidget(box);
        window.navigator().open(box);
        QCOMPARE(Navigator::of(inside), &window.navigator());
        QCOMPARE(Navigator::of(window.navigator().window()), &window.navigator());
        QWidget stray;
        QCOMPARE(Navigator::of(&stray), nullptr);
        QCOMPARE(window.navigator().routeOf(inside), window.navigator().stack().top());
        QVERIFY(window.navigator().routeOf(&stray).isNull());
    }
};

// Supplies a main that creates the QApplication and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
