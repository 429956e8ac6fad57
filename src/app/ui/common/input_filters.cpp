#include "ui/common/input_filters.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace hv {

InputFilter InputFilters::digitsOnly(std::optional<int> maxLength)
{
    return [maxLength](const QString &oldText, const QString &newText) {
        QString digits;
        digits.reserve(newText.size());
        for (const QChar c : newText) {
            if (c >= u'0' && c <= u'9') {
                digits.append(c);
            }
        }
        if (!maxLength || digits.size() <= *maxLength) {
            return digits;
        }
        if (oldText.size() >= *maxLength) {
            return oldText;
        }
        return digits.left(*maxLength);
    };
}

InputFilter InputFilters::managementCode()
{
    return [](const QString &oldText, const QString &newText) {
        static const QRegularExpression allowed(u"^[a-zA-Z ]*$"_s);
        if (!allowed.match(newText).hasMatch()) {
            return QString();
        }
        if (newText.size() > 1) {
            return oldText;
        }
        return newText;
    };
}

} // namespace hv
