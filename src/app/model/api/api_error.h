#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "common/util/enum_table.h"
#include "common/util/record.h"

namespace hv {

class TransportError;

// The refusals the screens tell apart; every other server code is otherError.
enum class ApiErrorType {
    userAlreadyExists,
    locationGroupNameAlreadyInUse,
    locationGroupReferenceExist,
    accountAttributeReferenceExist,
    locationNameAlreadyInUse,
    insufficientNumberOfLocations,
    duplicateGpsNumber,
    otherError,
};

constexpr auto enumTable(ApiErrorType)
{
    using E = EnumEntry<ApiErrorType>;
    return std::array{
        E{ApiErrorType::userAlreadyExists, u"userAlreadyExists", u"UserAlreadyExists"},
        E{ApiErrorType::locationGroupNameAlreadyInUse, u"locationGroupNameAlreadyInUse",
          u"LocationGroupNameAlreadyInUse"},
        E{ApiErrorType::locationGroupReferenceExist, u"locationGroupReferenceExist", u"LocationGroupReferenceExist"},
        E{ApiErrorType::accountAttributeReferenceExist, u"accountAttributeReferenceExist",
          u"AccountAttributeReferenceExist"},
        E{ApiErrorType::locationNameAlreadyInUse, u"locationNameAlreadyInUse", u"LocationNameAlreadyInUse"},
        E{ApiErrorType::insufficientNumberOfLocations, u"insufficientNumberOfLocations",
          u"InsufficientNumberOfLocations"},
        E{ApiErrorType::duplicateGpsNumber, u"duplicateGpsNumber", u"DuplicateGpsNumber"},
        E{ApiErrorType::otherError, u"otherError"},
    };
}

// The server code, compared exactly; any other text gives otherError.
[[nodiscard]] ApiErrorType apiErrorTypeFrom(QStringView code);
// Text forms sit in text_form (see record.h), out of reach of QTest's toString lookup.
namespace text_form {
// "ApiErrorType.userAlreadyExists"
[[nodiscard]] QString toString(ApiErrorType value);
} // namespace text_form

// Keys of lists in an error's additional information; the key is the value's name, spelt as the server
// spells it.
enum class ApiErrorAdditionalInfoKey { accoutAttributeNames, locationGroups, userIds };

constexpr auto enumTable(ApiErrorAdditionalInfoKey)
{
    using E = EnumEntry<ApiErrorAdditionalInfoKey>;
    return std::array{E{ApiErrorAdditionalInfoKey::accoutAttributeNames, u"accoutAttributeNames"},
                      E{ApiErrorAdditionalInfoKey::locationGroups, u"locationGroups"},
                      E{ApiErrorAdditionalInfoKey::userIds, u"userIds"}};
}

namespace text_form {
// "ApiErrorAdditionalInfoKey.userIds"
[[nodiscard]] QString toString(ApiErrorAdditionalInfoKey value);
} // namespace text_form

// Reads the error body of a failed server call: {"errors": [{"code": ..., "additionalInfo": {...}}]}, first
// entry only. Never fails: an error without a reply or with an unreadable body matches no check, and the
// lookups then give kFallbackText.
class ApiError final
{
public:
    ApiError() = delete;

    static constexpr QStringView kFallbackText = u"エラー内容の取得に失敗しました。";

    static bool isUserAlreadyExists(const TransportError *error);
    static bool isUserAlreadyExists(const TransportError &error);
    static bool isLocationGroupAlreadyExists(const TransportError &error);
    static bool isLocationGroupReferenceExists(const TransportError &error);
    static bool isAccountAttributeReferenceExist(const TransportError &error);
    static bool isLocationAlreadyExists(const TransportError &error);
    static bool isInsufficientNumberOfLocations(const TransportError &error);
    static bool isDuplicatedGpsError(const TransportError &error);
    // The code of the first entry when it is a text (otherError for a code no screen tells apart), or
    // nothing when the reply carries no code.
    static std::optional<ApiErrorType> codeOf(const TransportError &error);

    // The entries of the list under the key (texts as they are, numbers in decimal, anything else as compact
    // JSON), or a list holding only kFallbackText.
    static QStringList getErrorAdditionalInfoList(const TransportError &error, ApiErrorAdditionalInfoKey key);
    // The text under "accoutAttributeName", or kFallbackText.
    static QString getErrorAdditionalInfo(const TransportError &error);
};

} // namespace hv
