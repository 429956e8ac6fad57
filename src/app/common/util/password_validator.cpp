#include "common/util/password_validator.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The curly quotes are written as escapes: a literal in the source is easy to lose to an editor's
// "smart quotes" the wrong way round.
const QString kSymbols = u"[!@#$%^&*()_+={}\\[\\]:;\\x{201C}\\x{2018}<>?,./]"_s;

const QRegularExpression &allowList()
{
    static const QRegularExpression pattern(u"\\A(?:[A-Za-z0-9]|"_s + kSymbols + u")*\\z"_s);
    return pattern;
}

} // namespace

QString PasswordValidator::symbolClass()
{
    return kSymbols;
}

bool PasswordValidator::isAllowedPassword(const QString &input)
{
    return allowList().match(input).hasMatch();
}

bool PasswordValidator::hasCharacterClasses(const QString &input)
{
    static const QRegularExpression upper(u"[A-Z]"_s);
    static const QRegularExpression lower(u"[a-z]"_s);
    static const QRegularExpression digit(u"[0-9]"_s);
    static const QRegularExpression symbol(kSymbols);
    const int classes =
        static_cast<int>(upper.match(input).hasMatch()) + static_cast<int>(lower.match(input).hasMatch()) +
        static_cast<int>(digit.match(input).hasMatch()) + static_cast<int>(symbol.match(input).hasMatch());
    return classes >= 3;
}

} // namespace hv
