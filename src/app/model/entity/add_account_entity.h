#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The form fields of adding or of changing a user, sent in this order; the two bodies differ only in
// their type. On a change an empty password keeps the current one. The password never appears in the
// text form.
template <class Kind>
struct AccountEntityOf final {
    QString companyId{};
    QString userId{};
    QString password{};
    QString role{}; // a UserRole code

    static constexpr std::string_view typeName = Kind::typeName;
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&AccountEntityOf::companyId, "companyId"), field(&AccountEntityOf::userId, "userId"),
                          field(&AccountEntityOf::password, "password", {.secret = true}),
                          field(&AccountEntityOf::role, "role")};
    }
};

struct AddAccountKind final {
    static constexpr std::string_view typeName = "AddAccountEntity";
};

struct EditingAccountKind final {
    static constexpr std::string_view typeName = "EditingAccountEntity";
};

using AddAccountEntity = AccountEntityOf<AddAccountKind>;
using EditingAccountEntity = AccountEntityOf<EditingAccountKind>;

} // namespace hv
