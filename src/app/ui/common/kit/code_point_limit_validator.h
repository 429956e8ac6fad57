#pragma once

#include <QStringView>
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;

namespace hv {

// Limits an input to a number of characters counted as Unicode code points. QLineEdit::setMaxLength counts
// UTF-16 units, so it lets fewer characters in when some lie outside the Basic Multilingual Plane (emoji,
// rarer kanji) and can cut such a character in half, which changes the text sent. Text beyond the limit is
// cut from the end of what was just typed or pasted (the part before the cursor), whole characters only,
// as setMaxLength does with units: a full box keeps its text. The text is always acceptable, so Enter still
// reaches returnPressed.
class CodePointLimitValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodePointLimitValidator)

public:
    explicit CodePointLimitValidator(int limit, QObject *parent = nullptr);
    ~CodePointLimitValidator() override;

    // Limits `box` to `limit` code points: this validator, and the unit limit QLineEdit keeps only as a
    // backstop (twice the code points, so it never cuts first).
    static void install(QLineEdit *box, int limit);
    // The same rule for a multi-line box, which takes no validator: the cut is one edit with the typing, so
    // one undo takes both back. Install it before connecting to the box's textChanged, so those slots see the
    // cut text.
    static void install(QPlainTextEdit *box, int limit);

    int limit() const { return _limit; }
    State validate(QString &input, int &pos) const override;

    // A surrogate pair counts as one, and so does a lone surrogate.
    static qsizetype codePointCount(QStringView text);

private:
    int _limit;
};

} // namespace hv
