#pragma once

#include <stdexcept>

#include <QString>
#include <QStringView>

namespace hv {

// A code that packAddressCode refuses. The message names the fault and the code (address codes are
// public data), in the words the offline store logs.
class AddressCodeError final : public std::runtime_error
{
public:
    // argument: a wrong length; format: a character where it may not stand; state: an internal check.
    enum class Kind { argument, format, state };

    AddressCodeError(Kind kind, const QString &message);

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] const QString &message() const { return _message; }

private:
    Kind _kind;
    QString _message;
};

// Packs a town1 (8 characters), town2 (11) or block1 (16) code that is not a plain number into a
// non-negative 64-bit id: prefecture, kind, city digits and the suffix read in base 36 at the letter
// positions (5, 8, 11) and in base 10 elsewhere. Letters count case-insensitively; only ASCII letters and
// digits are accepted. Throws AddressCodeError.
[[nodiscard]] qint64 packAddressCode(QStringView code);

// The id of a town or block, and of a deleted town or block code: the code as a decimal integer when it
// is one, else its packed form. Throws AddressCodeError for a code that is neither.
[[nodiscard]] qint64 addressCodeId(QStringView code);

} // namespace hv
