// The company's accounts, under the account service's base path; the emergency users carry the offline-login
// salts and hashes.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Serves the user lists and the creation, change and deletion of a user. What belongs to one user
// is spread over demo.users, demo.links and demo.passwords, joined by user id: listing adds the
// attribute by way of the link, and deletion clears all three. Creation and change read form
// fields, while listing by company and deletion read the query. The emergency users are a
// collection of their own, which no handler here writes.
void addAccountRoutes(RouteTable &table, ServerState &state)
{
    RouteScope accounts = table.under(kAccountBase);
    accounts.add({"GET"}, "/v1/users", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const std::optional<QString> companyId = queryValue(request, u"companyId");
        if (!companyId) {
            return badRequest(u"companyId is required"_s);
        }
        QJsonArray users;
        for (const QJsonObject &user : demo.users.all()) {
            if (user.value(u"companyId"_s).toString() == *companyId) {
                const auto link = demo.links.find(user.value(u"userId"_s));
                // A copy, so that the attribute is added to the reply and not to the stored user.
                // A user without a link, or whose linked attribute is not found, is listed without
                // the accountAttribute key.
                QJsonObject listed = user;
                if (link) {
                    if (const auto attribute = demo.attributes.find(link->value(u"accountAttributeId"_s))) {
                        listed.insert(u"accountAttribute"_s, demo.attributeJson(*attribute));
                    }
                }
                users.append(listed);
            }
        }
        return jsonReply({{u"users"_s, users}});
    });
    accounts.add({"GET"}, "/v1/users/emergency", [&state](const HttpRequestRecord &, const PathParams &) {
        return jsonReply({{u"users"_s, arrayOf(state.data().emergencyUsers.all())}});
    });
    accounts.add({"POST", "PATCH"}, "/v1/user", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const QString userId = formValue(request, u"userId");
        const QString companyId = formValue(request, u"companyId");
        const QString role = formValue(request, u"role");
        // A change needs the role too, because the record below is built whole from these three
        // fields.
        if (userId.isEmpty() || companyId.isEmpty() || role.isEmpty()) {
            return badRequest(u"companyId, userId and role are required"_s);
        }
        const auto existing = demo.users.find(userId);
        // Both checks run before anything is stored, so a refused request leaves the user and the
        // password as they were.
        if (request.method == "POST" && existing) {
            return refusal(409, u"UserAlreadyExists"_s);
        }
        if (request.method == "PATCH" && !existing) {
            return notFound();
        }
        // The password is not part of this record, so the reply to a POST, which sends the record
        // back, does not contain it.
        const QJsonObject user{{u"userId"_s, userId}, {u"companyId"_s, companyId}, {u"role"_s, role}};
        demo.users.put(user);
        // An empty password on a change keeps the current one.
        const QString password = formValue(request, u"password");
        if (!password.isEmpty()) {
            // A new user sent with an empty password gets no entry here.
            demo.passwords[userId] = password;
        }
        return request.method == "POST" ? jsonReply(user) : jsonReply({{u"success"_s, true}});
    });
    accounts.add({"DELETE"}, "/v1/user", [&state](const HttpRequestRecord &request, const PathParams &) {
        DemoData &demo = state.data();
        const std::optional<QString> userId = queryValue(request, u"userId");
        if (!userId || !queryValue(request, u"companyId")) {
            return badRequest(u"companyId and userId are required"_s);
        }
        // The result is kept for the reply, while the link and password are cleared whatever it
        // is. A user that could not be removed is reported as success false, not as an error
        // status.
        const bool removed = demo.users.remove(*userId);
        demo.links.remove(*userId);
        demo.passwords.erase(*userId);
        return jsonReply({{u"success"_s, removed}});
    });
}

} // namespace hv::dev
