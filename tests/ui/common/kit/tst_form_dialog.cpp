// The kit's form frame: how wide its body lies in a window, and the action its form closes with.
#include <optional>

#include <QAbstractButton>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "support/await_task.h"
#include "support/navigator_window.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;
using hv::DialogActionType;
using hv::FormBody;
using hv::test::NavigatorWindow;

namespace {

class Form final : public hv::FormDialog
{
public:
    explicit Form(FormBody body) : FormDialog(u"フォーム"_s, u"登録する"_s, body)
    {
        // The content has to match the body: three empty columns are enough to measure the width,
        // while one column gets a named field with a text box.
        if (body.columns == 3) {
            setColumns(new QWidget, new QWidget, new QWidget);
        } else {
            addField(u"名前"_s, textBox());
        }
        // Closing with an action is what completes the task that push returned, so the cancel test
        // can await it.
        connect(cancelButton(), &QAbstractButton::clicked, this, [this] { closeWith(DialogActionType::cancel); });
    }
};

} // namespace

// Makes FormBody a meta type, so that the table's body column can hold it and QFETCH can read it
// back. The macro specialises a global template and so stands outside the unnamed namespace.
Q_DECLARE_METATYPE(FormBody)

class TestFormDialog final : public QObject
{
    Q_OBJECT

private slots:
    // One column keeps its width whatever the window; three take the window's width less a margin each side,
    // up to their most.
    void theBodyTakesItsWidth_data()
    {
        QTest::addColumn<FormBody>("body");
        QTest::addColumn<int>("windowWidth");
        // The object name of the child to measure; an empty name measures the form itself.
        QTest::addColumn<QString>("measured");
        QTest::addColumn<int>("width");
        QTest::newRow("one column") << FormBody::oneColumn() << 1200 << u"formColumn"_s << 480;
        QTest::newRow("a narrower column") << FormBody::oneColumn(432) << 1200 << u"formColumn"_s << 432;
        // 1000 less 24 on each side is 952, below the most of 1324. In the next row 1600 less 48
        // would be 1552, so the limit of 1324 holds instead.
        QTest::newRow("three columns in a narrow window") << FormBody::threeColumns(1324) << 1000 << QString() << 952;
        QTest::newRow("three columns in a wide window") << FormBody::threeColumns(1324) << 1600 << QString() << 1324;
    }

    void theBodyTakesItsWidth()
    {
        QFETCH(FormBody, body);
        QFETCH(int, windowWidth);
        QFETCH(QString, measured);
        QFETCH(int, width);
        NavigatorWindow window(QSize(windowWidth, 900));
        QVERIFY(window.isActive());
        auto *form = new Form(body);
        // This test has no use for the closing action, so the task is detached rather than
        // awaited.
        hv::detach(window.navigator().push<DialogActionType>(form, hv::RouteOptions::dialog()));
        QTRY_VERIFY(form->isVisible());
        const QWidget *shown = measured.isEmpty() ? form : form->findChild<QWidget *>(measured);
        QVERIFY(shown);
        // Retried, because the layout may settle only after the form has become visible.
        QTRY_COMPARE(shown->width(), width);
    }

    void cancelClosesWithItsAction()
    {
        NavigatorWindow window;
        QVERIFY(window.isActive());
        auto *form = new Form(FormBody::oneColumn());
        // The task is kept and awaited only after the click; awaiting it here would wait for a
        // close that nothing has caused yet.
        QCoro::Task<std::optional<DialogActionType>> closing =
            window.navigator().push<DialogActionType>(form, hv::RouteOptions::dialog());
        QTRY_VERIFY(form->isVisible());
        window.click(form->cancelButton());
        QCOMPARE(hv::test::awaitTask(std::move(closing)), std::optional(DialogActionType::cancel));
    }
};

QTEST_MAIN(TestFormDialog)
#include "tst_form_dialog.moc"
