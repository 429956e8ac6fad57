#include "common/util/address_code.h"

#include <array>
#include <limits>

#include "common/util/number_text.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

struct CodeLayout {
    qint64 kind;
    std::array<qsizetype, 3> letterPositions; // unused slots hold 0, which is never a suffix position
};

// The suffix starts at position 5; by code length 8, 11 and 16.
constexpr std::array<CodeLayout, 3> kLayouts{CodeLayout{0, {5, 0, 0}}, CodeLayout{1, {5, 8, 0}},
                                             CodeLayout{2, {5, 8, 11}}};
constexpr qsizetype kSuffixStart = 5;
constexpr qint64 kSuffixLimit = qint64{1} << 43;

bool addressCodeIsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

int digitOf(QChar c)
{
    return c.unicode() - u'0';
}

bool isLetterPosition(const CodeLayout &layout, qsizetype position)
{
    for (const qsizetype letter : layout.letterPositions) {
        if (letter == position) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void fail(AddressCodeError::Kind kind, const QString &message)
{
    throw AddressCodeError(kind, message);
}

// Prefecture numbers 01 to 47, ASCII digits only.
int prefectureNumber(QStringView code)
{
    const QChar tens = code[0];
    const QChar ones = code[1];
    if (addressCodeIsAsciiDigit(tens) && addressCodeIsAsciiDigit(ones)) {
        const int number = digitOf(tens) * 10 + digitOf(ones);
        if (number >= 1 && number <= 47) {
            return number;
        }
    }
    fail(AddressCodeError::Kind::format, u"都道府県コード(01-47)不正: "_s + code.first(2));
}

int cityNumber(QStringView code)
{
    const QStringView digits = code.sliced(2, 3);
    int number = 0;
    for (const QChar c : digits) {
        if (!addressCodeIsAsciiDigit(c)) {
            fail(AddressCodeError::Kind::format, u"中間3桁は 000-999: "_s + digits);
        }
        number = number * 10 + digitOf(c);
    }
    return number;
}

qint64 suffixValue(QStringView code, const CodeLayout &layout)
{
    const QStringView given = code.sliced(kSuffixStart);
    // The full case mapping may lengthen the text ("ß" becomes "SS"), which the length check catches.
    const QString suffix = given.toString().toUpper();
    if (suffix.size() != given.size()) {
        fail(AddressCodeError::Kind::state, u"内部整合性エラー(length%1 suffix)"_s.arg(code.size()));
    }
    qint64 value = 0;
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        const QChar c = suffix[i];
        // A non-ASCII letter whose upper case is ASCII ("ı" gives "I") is refused as well, so that no
        // two different codes share an id beyond ASCII letter case.
        const bool ascii = given[i].unicode() < 0x80;
        if (isLetterPosition(layout, kSuffixStart + i)) {
            if (!ascii || !(addressCodeIsAsciiDigit(c) || isAsciiUpper(c))) {
                fail(AddressCodeError::Kind::format, u"英字位置で不正文字: "_s + c + u" / "_s + code);
            }
            value = value * 36 + (addressCodeIsAsciiDigit(c) ? digitOf(c) : c.unicode() - u'A' + 10);
        } else {
            if (!ascii || !addressCodeIsAsciiDigit(c)) {
                fail(AddressCodeError::Kind::format, u"数字のみ許可桁で英字/他記号: "_s + c + u" / "_s + code);
            }
            value = value * 10 + digitOf(c);
        }
    }
    return value;
}

const CodeLayout *layoutFor(qsizetype length)
{
    switch (length) {
    case 8:
        return &kLayouts[0];
    case 11:
        return &kLayouts[1];
    case 16:
        return &kLayouts[2];
    default:
        return nullptr;
    }
}

} // namespace

AddressCodeError::AddressCodeError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), _kind(kind), _message(message)
{}

qint64 packAddressCode(QStringView code)
{
    const CodeLayout *layout = layoutFor(code.size());
    if (!layout) {
        fail(AddressCodeError::Kind::argument, u"長さは 8/11/16 必須: "_s + QString::number(code.size()));
    }
    const qint64 prefecture = prefectureNumber(code);
    const qint64 city = cityNumber(code);
    const qint64 suffix = suffixValue(code, *layout);
    // The largest suffix of each length stays below the limit; the check guards the bit layout.
    if (suffix >= kSuffixLimit) {
        fail(AddressCodeError::Kind::state, u"suffixVal 範囲超過: "_s + QString::number(suffix));
    }
    return ((prefecture - 1) & 63) << 55 | (layout->kind & 3) << 53 | (city & 1023) << 43 | suffix;
}

qint64 addressCodeId(QStringView code)
{
    // The smallest integer is the store's automatic-id marker, never a code's id.
    if (const auto decimal = parseDecimalInt64(code); decimal && *decimal != std::numeric_limits<qint64>::min()) {
        return *decimal;
    }
    return packAddressCode(code);
}

} // namespace hv
