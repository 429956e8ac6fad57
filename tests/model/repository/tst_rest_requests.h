#pragma once

// The wire test of the repositories, in two units: the fixture and most rows (tst_rest_requests.cpp), and the
// row of every other operation (tst_rest_requests_operations.cpp), so that neither unit compiles all of the
// rows' coroutines.

#include <functional>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "model/api/app_dio.h"
#include "model/entity/town2.h"
#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"
#include "model/repository/address_repositories.h"
#include "model/repository/caution_repository.h"
#include "model/repository/fire_headquarters_repository.h"
#include "model/repository/flight_memo_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "model/repository/system_repository.h"
#include "platform/http/server_origins.h"
#include "rendezvous_point_generator.h"
#include "state/shared_preference.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/scripted_http_server.h"
#include "support/temporary_preferences.h"

namespace hv::test::rest_requests {

using namespace Qt::StringLiterals;

// Runs one operation and describes its outcome in a few words.
using Call = std::function<QCoro::Task<QString>(ProviderContainer &container, const QString &folder)>;

template <class T>
inline QString kindOf(const Result<T> &result)
{
    return result.isSuccess() ? u"Success"_s : u"Failure(%1)"_s.arg(enumName(result.exception()->kind()));
}

template <class P>
inline auto repo(ProviderContainer &container, const P &provider)
{
    return container.read(provider);
}

// The file a multipart row uploads, under a name that holds backslashes like a Windows path.
inline QString makeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the upload fixture");
    }
    return file.fileName();
}

// A multipart body as name[filename]=content pairs; any other body as it is.
inline QByteArray bodyOf(const HttpRequestRecord &request)
{
    if (request.parts.isEmpty()) {
        return request.body;
    }
    QByteArrayList parts;
    for (const FormPart &part : request.parts) {
        parts.append(part.name + (part.fileName ? '[' + *part.fileName + ']' : QByteArray()) + '=' + part.body);
    }
    return parts.join('&');
}

inline ReplyScript ok(QByteArray body)
{
    return ReplyScript::json(200, std::move(body));
}

inline const QByteArray kGroups =
    R"({"locationGroups":[{"locationGroupId":1,"locationGroupName":"g","locations":[)"
    R"({"locationId":4,"locationName":"A","prefectureCode":"13","prefectureName":"T"},)"
    R"({"locationId":2,"locationName":"B"}]},{"locationGroupId":2,"locationGroupName":"h"}]})";

// A memo whose nested records would come out with sorted keys if they went through QJsonObject.
inline const ApiFlightMemo kMemo{
    .location = {.locationId = 4, .locationName = u"HQ"_s, .flightSpeed = 120, .latitude = 35.5, .longitude = 139.25},
    .takeoffDate = QDateTime(QDate(2025, 5, 1), QTime(0, 0), Qt::LocalTime),
    .remarks = u"r"_s,
    .destinations = {Destination{.rendezvousPointName = u"P"_s, .latitude = 35.25, .longitude = 139.5}}};
// The memo's body under the given id.
inline QByteArray memoBody(const QByteArray &id)
{
    return R"({"flightMemoId":)" + id +
           R"(,"location":{"locationId":4,"locationName":"HQ","flightSpeed":120,"latitude":35.5,"longitude":139.25},)"
           R"("takeoffDate":"2025-05-01T00:00:00.000","remarks":"r",)"
           R"("destinations":[{"rendezvousPointName":"P","latitude":35.25,"longitude":139.5}]})";
}
inline const QByteArray kMemoReply =
    R"({"flightMemoId":9,"location":{"locationId":4,"locationName":"HQ","flightSpeed":120,"latitude":35.5,)"
    R"("longitude":139.25},"takeoffDate":"2025-05-01","remarks":"r","destinations":[]})";

inline const AddModifyRendezvousPointEntity kPoint{.rendezvousPointName = u"P"_s,
                                                   .rendezvousPointType = 1,
                                                   .locationId = 4,
                                                   .gpsNumber = u"G-1"_s,
                                                   .prefectureCode = u"13"_s,
                                                   .registeredAt = u"2025-05-01"_s,
                                                   .latitudeDms = {.degree = 35, .minute = 40, .second = 52.32},
                                                   .adiz = 2,
                                                   .vicinityPhotoFileIds = {u"p1"_s}};
// The point's body under the given id.
inline QByteArray pointBody(const QByteArray &id)
{
    return R"({"rendezvousPointId":)" + id +
           R"(,"rendezvousPointName":"P","rendezvousPointNameRubi":"","rendezvousPointType":1,)"
           R"("rendezvousPointStatus":0,"locationId":4,"gpsNumber":"G-1","mapPage":"","owner":"","phoneNumber":"",)"
           R"("fireHeadquarters":null,"prefectureCode":"13","cityCode":"","address":"","surfaceAndSpace":"",)"
           R"("remarks":"","registeredAt":"2025-05-01","naming":"","precausions":"","elevation":null,)"
           R"("latitudeDms":{"degree":35,"minute":40,"second":52},)"
           R"("longitudeDms":{"degree":null,"minute":null,"second":null},"adiz":2,"vicinityPhotoFileIds":["p1"],)"
           R"("referenceFileIds":[],"rendezvousPointBubbleBackgroundColor":""})";
}

// "4:A:13,2:B:" for a group's embedded copies, "none" when it has none.
inline QString embeddedOf(const LocationGroup &group)
{
    if (!group.embeddedLocation) {
        return u"none"_s;
    }
    QStringList texts;
    for (const EmbeddedLocation &location : *group.embeddedLocation) {
        texts.append(u"%1:%2:%3"_s.arg(location.locationId.value_or(-1))
                         .arg(location.locationName.value_or(QString()), location.prefectureCode.value_or(QString())));
    }
    return texts.join(u',');
}

// Adds one row of the wire table: the call, the reply the server gives, what must go over the wire and the
// outcome the call describes.
using AddRow = std::function<void(const char *name, Call call, ReplyScript reply, QByteArray method, QByteArray path,
                                  QByteArray query, QByteArray contentType, QByteArray body, QString outcome)>;

// The rows of every operation not covered by a rule of its own.
void addOperationRows(const AddRow &row);

} // namespace hv::test::rest_requests
