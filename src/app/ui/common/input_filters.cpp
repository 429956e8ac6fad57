/*
 * Builds filters for text boxes: each is a function given the old text and the proposed one,
 * returning the text to keep. They hold no state between edits beyond the limits captured when
 * made. They differ in how they refuse: some drop single characters, some restore the old text,
 * and one empties the box.
 */
#include "ui/common/input_filters.h"

#include <QRegularExpression>

#include "common/util/password_validator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Keeps the characters `keep` admits and drops the others. With a maximum, a longer result is cut to it, and
// an edit of a box already at the maximum is refused.
InputFilter keeping(bool (*keep)(QChar), std::optional<int> maxLength)
{
    return [keep, maxLength](const QString &oldText, const QString &newText) {
        QString kept;
        kept.reserve(newText.size());
        for (const QChar c : newText) {
            if (keep(c)) {
                kept.append(c);
            }
        }
        if (!maxLength || kept.size() <= *maxLength) {
            return kept;
        }
        // With a maximum of 4, pasting "123456" over "12" gives "1234". In a full box, typing 9
        // before "1234" leaves it as it was, where cutting would give "9123" and lose the last
        // digit.
        if (oldText.size() >= *maxLength) {
            return oldText;
        }
        return kept.left(*maxLength);
    };
}

// ASCII digits only; QChar::isDigit would also admit full-width digits and those of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

InputFilter InputFilters::digitsOnly(std::optional<int> maxLength)
{
    return keeping(&isDigit, maxLength);
}

InputFilter InputFilters::asciiAlphanumeric(int maxLength)
{
    return keeping([](QChar c) { return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); },
                   maxLength);
}

InputFilter InputFilters::phoneNumber(int maxLength)
{
    return keeping([](QChar c) { return isDigit(c) || c == u'-'; }, maxLength);
}

InputFilter InputFilters::managementCode()
{
    return [](const QString &oldText, const QString &newText) {
        static const QRegularExpression allowed(u"^[a-zA-Z ]*$"_s);
        if (!allowed.match(newText).hasMatch()) {
            // Text that fails the pattern clears the box rather than restoring what it held.
            return QString();
        }
        // A second character is refused, so "A" stays when "AB" is typed; empty text passes, so
        // the box can be cleared.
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
        // Too long a result is refused whole, not cut: with a maximum of 5, pasting "abcdefg" over
        // "abc" leaves "abc".
        return kept.size() > maxLength ? oldText : kept;
    };
}

InputFilter InputFilters::password()
{
    return [](const QString &oldText, const QString &newText) {
        // Judges the new text as a whole, so one character that is not allowed rejects the entire
        // edit, a paste included.
        return PasswordValidator::isAllowedPassword(newText) ? newText : oldText;
    };
}

} // namespace hv
