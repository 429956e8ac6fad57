/*
 * Turns a stored offline account into a session and describes how such accounts are stored and
 * queried. The filters name properties by string, so those names must match the ones the schema
 * registers.
 */
#include "model/entity/emergency_user.h"

#include "common/constant/user_role.h"

using namespace Qt::StringLiterals;

namespace hv {

Auth EmergencyUser::toAuth() const
{
    return Auth{.accessToken = QString(),
                .companyId = companyId,
                .userId = userId,
                .role = code(UserRole::emergency).toString()};
}

Filter EmergencyUser::companyIdEqualTo(QString companyId)
{
    return Filter::eq(u"companyId"_s, std::move(companyId));
}

Filter EmergencyUser::userIdEqualTo(QString userId)
{
    return Filter::eq(u"userId"_s, std::move(userId));
}

const Schema<EmergencyUser> &emergencyUserSchema()
{
    // The record has no id member, so autoId stands in for one. The schema is built on the first
    // call and shared by later ones.
    static const Schema<EmergencyUser> schema =
        SchemaBuilder<EmergencyUser>::collection(u"EmergencyUser"_s, 8987992168972361218)
            .autoId()
            .property(u"companyId"_s, &EmergencyUser::companyId)
            .property(u"passwordHash"_s, &EmergencyUser::passwordHash)
            .property(u"role"_s, &EmergencyUser::role)
            .property(u"salt"_s, &EmergencyUser::salt)
            .property(u"updatedAt"_s, &EmergencyUser::updatedAt)
            .property(u"userId"_s, &EmergencyUser::userId)
            .build();
    return schema;
}

} // namespace hv
