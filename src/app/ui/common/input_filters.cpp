#include "ui/common/input_filters.h"

#include <QRegularExpression>

#include "common/util/password_validator.h"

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

InputFilter InputFilters::userId(int maxLength)
{
    return [maxLength](const QString &oldText, const QString &newText) {
        QString kept;
        kept.reserve(newText.size());
        for (const QChar c : newText) {
            const char16_t u = c.unicode();
            if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' ||
                u == u'.' || u == u'_' || u == u'@' || u == u'+') {
                kept.append(c);
            }
        }
        return kept.size() > maxLength ? oldText : kept;
    };
}

InputFilter InputFilters::password()
{
    return [](const QString &oldText, const QString &newText) {
        return PasswordValidator::isAllowedPassword(newText) ? newText : oldText;
    };
}

} // namespace hv
