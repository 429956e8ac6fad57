#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/kit/form_field.h"

using namespace Qt::StringLiterals;
using hv::FormField;

namespace {

constexpr int kInputHeight = 40;
constexpr int kLabelGap = 8;
constexpr int kGapBelowInput = 24;

FormField::Style style()
{
    return {.label = hv::AppStyle::kBody,
            .input = hv::AppStyle::kBody,
            .error = hv::AppStyle::kWarning,
            .hint = hv::AppStyle::kDivider,
            .inputStyleSheet = QString(),
            .inputHeight = kInputHeight,
            .labelGap = kLabelGap,
            .gapBelowInput = kGapBelowInput};
}

// The top of `widget` in `ancestor`'s coordinates.
int topIn(const QWidget *widget, const QWidget *ancestor)
{
    return widget->mapTo(ancestor, QPoint()).y();
}

} // namespace

class TestFormField final : public QObject
{
    Q_OBJECT

private slots:
    // Two fields stacked without spacing: the gap under the first input always separates them, and only a
    // shown error text pushes the second one down.
    void theErrorTextTakesRoomOnlyWhileShown()
    {
        QWidget form;
        auto *column = new QVBoxLayout(&form);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *first = new FormField(u"名称"_s, u"nameKey"_s, u"必須"_s, style());
        auto *second = new FormField(u"ふりがな"_s, u"rubyKey"_s, QString(), style());
        column->addWidget(first);
        column->addWidget(second);
        column->addStretch();
        form.resize(400, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QLineEdit *input = first->input();
        QCOMPARE(input->objectName(), u"nameKey"_s);
        QCOMPARE(input->placeholderText(), u"必須"_s);
        QCOMPARE(input->height(), kInputHeight);
        const int inputBottom = topIn(input, &form) + input->height();
        QCOMPARE(topIn(second, &form), inputBottom + kGapBelowInput);

        first->showError(u"入力してください"_s);
        QLabel *error = form.findChild<QLabel *>(u"nameKeyError"_s);
        QCOMPARE(error, first->errorText());
        QTRY_VERIFY(error->isVisible());
        QTRY_COMPARE(topIn(error, &form), inputBottom + kGapBelowInput);
        QCOMPARE(error->text(), u"入力してください"_s);
        QCOMPARE(topIn(second, &form), topIn(error, &form) + error->height());

        first->hideError();
        QTRY_COMPARE(topIn(second, &form), inputBottom + kGapBelowInput);
    }
};

QTEST_MAIN(TestFormField)
#include "tst_form_field.moc"
