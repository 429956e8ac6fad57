#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "demo_data.h"
#include "http_server_core.h"

// What the endpoints under routes/ share: the base paths, the answers and refusals in the clients' shapes,
// and readers for queries, forms, JSON bodies and change lists.
namespace hv::dev {

inline constexpr QByteArrayView kRestBase = "/heli/api";
inline constexpr QByteArrayView kAccountBase = "/account/api/heli/company";
inline constexpr QByteArrayView kProxyBase = "/heli/proxy";

[[nodiscard]] QByteArray jsonBytes(const QJsonObject &object);
// 200 with the object as its body.
[[nodiscard]] ReplyScript jsonReply(const QJsonObject &object);
// 200 with no body.
[[nodiscard]] ReplyScript emptyReply();
// The error body the clients read: errors[0].code and errors[0].additionalInfo.
[[nodiscard]] ReplyScript refusal(int status, const QString &code, const QJsonObject &additionalInfo = {});
[[nodiscard]] ReplyScript badRequest(const QString &what);
[[nodiscard]] ReplyScript notFound();

// A delete by id: empty on success, NotFound when no record has the id.
[[nodiscard]] ReplyScript removal(ChangeTracked &collection, const QJsonValue &id);
// A create (POST) or change (PATCH) of one record: its JSON body and the id it writes under, the next free one
// for POST, the body's for PATCH.
struct Write {
    QJsonObject body{};
    QJsonValue id{};
    // 400 when the body is not an object with the required members, 404 when a PATCH names no record.
    std::optional<ReplyScript> refused{};
};
[[nodiscard]] Write readWrite(const HttpRequestRecord &request, const ChangeTracked &collection,
                              std::initializer_list<std::pair<QString, QJsonValue::Type>> required);
// Whether a record other than the one with this id holds the value under key.
[[nodiscard]] bool takenByAnother(const ChangeTracked &collection, const QString &key, const QJsonValue &value,
                                  const QJsonValue &id);

// The first value of a query parameter; none when the query does not have it.
[[nodiscard]] std::optional<QString> queryValue(const HttpRequestRecord &request, QStringView name);
// Every value of a repeated query parameter, in order.
[[nodiscard]] QStringList queryValues(const HttpRequestRecord &request, QStringView name);
// The first value of a form field; empty when the form does not have it.
[[nodiscard]] QString formValue(const HttpRequestRecord &request, QStringView name);
// The body as a JSON object; none for anything else.
[[nodiscard]] std::optional<QJsonObject> jsonBody(const HttpRequestRecord &request);
[[nodiscard]] QJsonArray arrayOf(const QList<QJsonObject> &records);
// Decimal degrees of a {degree, minute, second} object, or null when a part is missing.
[[nodiscard]] QJsonValue decimalDegrees(const QJsonValue &dms);
// The entries of one attachment list after a write: the listed ids in order, each the record's own entry when
// it has one, else the uploaded file's. An id that is neither gives none.
[[nodiscard]] std::optional<QJsonArray> attachmentsOf(const DemoData &demo, const QJsonArray &own,
                                                      const QJsonValue &ids);

// Keeps a file as an upload of the given kind under a new id "up-<n>", which it returns; the oldest uploads
// go once they hold more than DemoData::kUploadBudget bytes.
QString keepUpload(DemoData &demo, const QByteArray &bytes, const QString &fileName, int fileType);

// The records changed after the request's updatedAt: everything without one, or with ""; none when it cannot
// be read.
[[nodiscard]] std::optional<ChangeTracked::Changes> changesSince(const HttpRequestRecord &request,
                                                                 const ChangeTracked &collection);
// The refusal of an updatedAt that cannot be read.
[[nodiscard]] ReplyScript unreadableChangeTime();
// A change list: the changed records (each passed through shape, when given) under the plural key, deletedIds
// and latestUpdatedAt.
[[nodiscard]] ReplyScript changeList(const HttpRequestRecord &request, const ChangeTracked &collection,
                                     const QString &pluralKey,
                                     const std::function<QJsonObject(const QJsonObject &)> &shape = {});
// One page of a list: page and limit required, nextPage null on the last page; extra goes into the answer.
[[nodiscard]] ReplyScript paged(const HttpRequestRecord &request, const QList<QJsonObject> &records,
                                const QString &pluralKey, QJsonObject extra = {});
// The same over `total` records made on demand: only the page's records are made.
[[nodiscard]] ReplyScript pagedRows(const HttpRequestRecord &request, qint64 total,
                                    const std::function<QJsonObject(qint64)> &record, const QString &pluralKey,
                                    QJsonObject extra = {});

} // namespace hv::dev
