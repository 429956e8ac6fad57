#include "ui/common/kit/code_point_limit_validator.h"

#include <algorithm>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

namespace hv {

namespace {

bool isPairAt(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
}

// Where the code point that ends at `end` (exclusive) starts.
qsizetype previousStart(QStringView text, qsizetype end)
{
    return end >= 2 && isPairAt(text, end - 2) ? end - 2 : end - 1;
}

// What to take out of a text `excess` code points over its limit: [start, end) before the cursor, then, when
// that was too little (text set with the cursor elsewhere), everything from `tail` on, counted after the first cut.
struct Cut {
    qsizetype start;
    qsizetype end;
    qsizetype tail;
};

Cut planCut(QStringView text, qsizetype cursor, qsizetype excess)
{
    // What was just entered ends at the cursor.
    const qsizetype end = std::clamp<qsizetype>(cursor, 0, text.size());
    qsizetype start = end;
    while (excess > 0 && start > 0) {
        start = previousStart(text, start);
        --excess;
    }
    QString rest = text.toString();
    rest.remove(start, end - start);
    qsizetype tail = rest.size();
    while (excess > 0 && tail > 0) {
        tail = previousStart(rest, tail);
        --excess;
    }
    return {start, end, tail};
}

} // namespace

CodePointLimitValidator::CodePointLimitValidator(int limit, QObject *parent) : QValidator(parent), _limit(limit) {}

CodePointLimitValidator::~CodePointLimitValidator() = default;

void CodePointLimitValidator::install(QLineEdit *box, int limit)
{
    box->setMaxLength(2 * limit);
    box->setValidator(new CodePointLimitValidator(limit, box));
}

void CodePointLimitValidator::install(QPlainTextEdit *box, int limit)
{
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, limit] {
        const QString text = box->toPlainText();
        const qsizetype excess = codePointCount(text) - limit;
        if (excess <= 0) {
            return;
        }
        const Cut cut = planCut(text, box->textCursor().position(), excess);
        // The slots after this one see the cut text once, not each step of the cut.
        const QSignalBlocker blocker(box);
        QTextCursor editing(box->document());
        editing.joinPreviousEditBlock();
        // The tail first: its place is counted after the first cut, which lies before it.
        const qsizetype removed = cut.end - cut.start;
        if (cut.tail + removed < text.size()) {
            editing.setPosition(static_cast<int>(cut.tail + removed));
            editing.setPosition(static_cast<int>(text.size()), QTextCursor::KeepAnchor);
            editing.removeSelectedText();
        }
        if (removed > 0) {
            editing.setPosition(static_cast<int>(cut.start));
            editing.setPosition(static_cast<int>(cut.end), QTextCursor::KeepAnchor);
            editing.removeSelectedText();
        }
        editing.endEditBlock();
    });
}

QValidator::State CodePointLimitValidator::validate(QString &input, int &pos) const
{
    const qsizetype excess = codePointCount(input) - _limit;
    if (excess <= 0) {
        return Acceptable;
    }
    const Cut cut = planCut(input, pos, excess);
    input.remove(cut.start, cut.end - cut.start);
    input.truncate(cut.tail);
    pos = static_cast<int>(std::min(cut.start, input.size()));
    return Acceptable;
}

qsizetype CodePointLimitValidator::codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i += isPairAt(text, i) ? 2 : 1) {
        ++count;
    }
    return count;
}

} // namespace hv
