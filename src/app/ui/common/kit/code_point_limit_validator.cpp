#include "ui/common/kit/code_point_limit_validator.h"

#include <algorithm>

#include <QLineEdit>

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

} // namespace

CodePointLimitValidator::CodePointLimitValidator(int limit, QObject *parent) : QValidator(parent), _limit(limit) {}

CodePointLimitValidator::~CodePointLimitValidator() = default;

void CodePointLimitValidator::install(QLineEdit *box, int limit)
{
    box->setMaxLength(2 * limit);
    box->setValidator(new CodePointLimitValidator(limit, box));
}

QValidator::State CodePointLimitValidator::validate(QString &input, int &pos) const
{
    qsizetype excess = codePointCount(input) - _limit;
    if (excess <= 0) {
        return Acceptable;
    }
    // What was just entered ends at the cursor.
    const qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
    qsizetype start = end;
    while (excess > 0 && start > 0) {
        start = previousStart(input, start);
        --excess;
    }
    input.remove(start, end - start);
    pos = static_cast<int>(start);
    // Too little before the cursor (text set with the cursor elsewhere): the end goes.
    while (excess > 0 && !input.isEmpty()) {
        input.truncate(previousStart(input, input.size()));
        --excess;
    }
    pos = std::min(pos, static_cast<int>(input.size()));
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
