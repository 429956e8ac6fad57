/*
 * Checks the form field's layout around its error text, and the length limit that text boxes
 * share. The layout test stacks two fields and compares their positions before, during and after
 * an error is shown. The limit tests are table driven: they put text into password, line and
 * multi-line boxes and compare the text kept and, for a full box, the cursor. Limits count code
 * points, whereas cursor positions count UTF-16 units, so the two differ once a surrogate pair is
 * in the text.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "ui/account/password_box.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/form_field.h"

using namespace Qt::StringLiterals;
using hv::FormField;

namespace {

// These three go into style() and also into the expected positions, so a changed value moves both
// together.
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
    // QPoint() is the widget's own top left corner. mapTo needs `ancestor` to be a parent of
    // `widget`, directly or further up.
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
        // The stretch takes the height of the 400 pixel form that the fields don't need; otherwise
        // they could share it and the exact gaps below would not hold.
        column->addStretch();
        form.resize(400, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QLineEdit *input = first->input();
        QCOMPARE(input->objectName(), u"nameKey"_s);
        QCOMPARE(input->placeholderText(), u"必須"_s);
        QCOMPARE(input->height(), kInputHeight);
        // Measured before any error shows, and the base of every later position: the first input
        // must not move when the error comes or goes.
        const int inputBottom = topIn(input, &form) + input->height();
        QCOMPARE(topIn(second, &form), inputBottom + kGapBelowInput);

        first->showError(u"入力してください"_s);
        // The error label's object name is the field's key followed by "Error".
        QLabel *error = form.findChild<QLabel *>(u"nameKeyError"_s);
        QCOMPARE(error, first->errorText());
        QTRY_VERIFY(error->isVisible());
        // The error starts where the second field stood, below the whole gap of 24, and the second
        // field then moves down by just the error's height.
        QTRY_COMPARE(topIn(error, &form), inputBottom + kGapBelowInput);
        QCOMPARE(error->text(), u"入力してください"_s);
        QCOMPARE(topIn(second, &form), topIn(error, &form) + error->height());

        first->hideError();
        // Retried, because the layout closes up only when its events are processed.
        QTRY_COMPARE(topIn(second, &form), inputBottom + kGapBelowInput);
    }

    // Every limited box counts characters, not UTF-16 units: surrogate pairs up to the limit go in whole, and
    // what passes the limit is refused a whole character at a time, never half a pair.
    void limitedBoxesCountCharacters_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("inserts");
        QTest::addColumn<QString>("kept");
        // One character made of two UTF-16 units: 32 of them have a QString size of 64 but count
        // as 32.
        const QString pair = u"😀"_s;
        // The password box, a form field, and a box limited through the kit (the group name, the user ID).
        const std::pair<const char *, int> boxes[] = {{"password box", 32}, {"form field", 20}, {"installed", 32}};
        for (const auto &[box, limit] : boxes) {
            const QString full = pair.repeated(limit);
            const QString letters = u"a"_s.repeated(limit - 1);
            QTest::addRow("%s: pairs at the limit", box)
                << QString::fromLatin1(box) << limit << QStringList{full} << full;
            QTest::addRow("%s: a pair past the limit", box)
                << QString::fromLatin1(box) << limit << QStringList{full, pair} << full;
            // With a limit of 20, 19 letters leave one place. The first pair takes it, and the
            // second pair and the "b" are dropped, which leaves 20 characters in 21 units.
            QTest::addRow("%s: a pasted text cut whole", box)
                << QString::fromLatin1(box) << limit << QStringList{letters + pair + pair + u"b"_s} << letters + pair;
            // The same text in three separate inserts: the pair must still fit when 19 of 20
            // places are taken, and the "b" after it is refused.
            QTest::addRow("%s: a pair in the last place", box)
                << QString::fromLatin1(box) << limit << QStringList{letters, pair, u"b"_s} << letters + pair;
        }
    }
    void limitedBoxesCountCharacters()
    {
        QFETCH(QString, box);
        QFETCH(int, limit);
        QFETCH(QStringList, inserts);
        QFETCH(QString, kept);
        QWidget holder;
        QLineEdit *input = nullptr;
        if (box == u"password box"_s) {
            // No limit is set here: the password box brings its own, which the table's 32 has to
            // match.
            input = new hv::PasswordBox(QString(), &holder);
        } else if (box == u"form field"_s) {
            auto *field = new FormField(u"名称"_s, u"nameKey"_s, QString(), style(), &holder);
            field->setMaxLength(limit);
            input = field->input();
        } else {
            input = new QLineEdit(&holder);
            hv::CodePointLimitValidator::install(input, limit);
        }
        // One insert at a time, so that each is judged against the text the earlier ones left.
        for (const QString &text : inserts) {
            input->insert(text);
        }
        QCOMPARE(input->text(), kept);
        QVERIFY(hv::CodePointLimitValidator::codePointCount(input->text()) <= limit);
    }

    // What was just typed or pasted is cut, wherever the cursor stands; a full box keeps its text. The same
    // in a line box and a multi-line one (the remarks of the forms), counting a line break as one character.
    void aFullBoxKeepsItsText_data()
    {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        // Each row fills either this column or `pasted`; an empty `typed` makes the test insert
        // the pasted text in one step.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cursorAfter");
        const QString full = u"abcdefghij"_s;
        for (const bool multiLine : {false, true}) {
            const char *box = multiLine ? "multi-line" : "line";
            QTest::addRow("%s: typed at the start of a full box", box)
                << multiLine << full << 0 << u"X"_s << QString() << full << 0;
            QTest::addRow("%s: typed in the middle of a full box", box)
                << multiLine << full << 5 << u"XY"_s << QString() << full << 5;
            QTest::addRow("%s: typed at the end of a full box", box)
                << multiLine << full << 10 << u"X"_s << QString() << full << 10;
            // Eight characters leave room for two of the limit of 10, so "XYZ" is cut to "XY" and
            // the cursor moves from 4 to 6.
            QTest::addRow("%s: pasted in the middle, cut to what fits", box)
                << multiLine << u"abcdefgh"_s << 4 << QString() << u"XYZ"_s << u"abcdXYefgh"_s << 6;
            // Nine characters leave room for one, so one pair goes in whole. The cursor ends at 2,
            // not 1, because it counts UTF-16 units.
            QTest::addRow("%s: a pasted pair fits whole or not at all", box)
                << multiLine << u"abcdefghi"_s << 0 << QString() << u"😀😀"_s << u"😀abcdefghi"_s << 2;
        }
        // Eight letters and two line breaks make exactly 10, so the box is full and the "X" is
        // refused.
        QTest::addRow("multi-line: line breaks count once")
            << true << u"ab\ncd\nefgh"_s << 3 << u"X"_s << QString() << u"ab\ncd\nefgh"_s << 3;
        // Seven characters leave room for three: "1", the line break and "2" go in, and the cursor
        // moves from 2 to 5.
        QTest::addRow("multi-line: a pasted text with line breaks")
            << true << u"abcdefg"_s << 2 << QString() << u"1\n2\n3"_s << u"ab1\n2cdefg"_s << 5;
    }
    void aFullBoxKeepsItsText()
    {
        QFETCH(bool, multiLine);
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(int, cursorAfter);
        constexpr int kLimit = 10;
        QWidget holder;
        if (multiLine) {
            auto *box = new QPlainTextEdit(&holder);
            hv::CodePointLimitValidator::install(box, kLimit);
            box->setPlainText(before);
            // textCursor() returns a copy, so the moved cursor must be set back on the box. This
            // comes after setPlainText, which resets the cursor.
            QTextCursor at = box->textCursor();
            at.setPosition(cursor);
            box->setTextCursor(at);
            if (!typed.isEmpty()) {
                // Sends one key event per character, so "XY" meets the limit twice, while the
                // insert below meets it once with the whole text.
                QTest::keyClicks(box, typed);
            } else {
                box->insertPlainText(pasted);
            }
            QCOMPARE(box->toPlainText(), kept);
            QCOMPARE(box->textCursor().position(), cursorAfter);
        } else {
            auto *box = new QLineEdit(&holder);
            hv::CodePointLimitValidator::install(box, kLimit);
            box->setText(before);
            box->setCursorPosition(cursor);
            if (!typed.isEmpty()) {
                QTest::keyClicks(box, typed);
            } else {
                box->insert(pasted);
            }
            QCOMPARE(box->text(), kept);
            QCOMPARE(box->cursorPosition(), cursorAfter);
        }
    }
};

QTEST_MAIN(TestFormField)
#include "tst_form_field.moc"
