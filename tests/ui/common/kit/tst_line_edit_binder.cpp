// A text box bound to a form's controller: the form's text shows from its start in a box without the focus,
// the user's edits reach the controller through the filter.
#include <QLineEdit>
#include <QTest>

#include "state/form/text_controller.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/line_edit_binder.h"

class TestLineEditBinder final : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFormsTextFromItsStart()
    {
        QLineEdit edit;
        edit.setFixedWidth(80);
        hv::TextController controller;
        hv::LineEditBinder::bind(&edit, &controller, nullptr, hv::InputFilters::digitsOnly(5));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.clearFocus();

        const QString prefill = QStringLiteral("進入経路上に鉄塔あり。東側の送電線に十分注意すること。");
        controller.setText(prefill);
        QCOMPARE(edit.text(), prefill);
        QCOMPARE(edit.cursorPosition(), 0);

        edit.setText(QString());
        QTest::keyClicks(&edit, QStringLiteral("12a345678"));
        QCOMPARE(controller.text(), QStringLiteral("12345"));
        QCOMPARE(edit.text(), QStringLiteral("12345"));
    }
};

QTEST_MAIN(TestLineEditBinder)
#include "tst_line_edit_binder.moc"
