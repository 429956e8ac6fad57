#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "common/util/record.h"
#include "model/entity/add_location_entity.h"
#include "model/repository/location_repository.h"
#include "platform/http/transport_error.h"
#include "support/gate.h"

namespace hv::test {

// Resumes its awaiter on a later turn of the event loop, as a reply does.
struct NextTurn {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }
    void await_resume() const {}
};

// A refusal or failure as the HTTP client reports it: the status and the JSON (or text) body.
inline Failure failureOf(int status, const QByteArray &body = {})
{
    TransportReply reply{status};
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (!json.isNull()) {
        reply.body = json.isObject() ? QJsonValue(json.object()) : QJsonValue(json.array());
    } else {
        reply.body = QString::fromUtf8(body);
    }
    return Failure{std::make_shared<const TransportError>(TransportErrorKind::badResponse, reply)};
}

// {"errors": [{"code": code, "additionalInfo": info}]} with the given status.
inline Failure refusalOf(const QString &code, const QJsonObject &info = {}, int status = 409)
{
    QJsonObject error{{QStringLiteral("code"), code}};
    if (!info.isEmpty()) {
        error.insert(QStringLiteral("additionalInfo"), info);
    }
    const QJsonObject body{{QStringLiteral("errors"), QJsonArray{error}}};
    return failureOf(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A reply that arrived but does not decode: the repository lets the decoder's exception through.
class UndecodableReply final : public std::runtime_error
{
public:
    UndecodableReply() : std::runtime_error("locations: not an array") {}
};

// The base repository of the tests: answers from scripted replies on a later turn, each call optionally
// held until its gate opens, and records what it was sent.
class FakeLocationRepository final : public LocationRepository
{
public:
    using List = QList<std::shared_ptr<Location>>;

    // The answer of fetchLocations when nothing is scripted.
    List locations;
    std::deque<std::function<Result<List>()>> fetchReplies;
    std::deque<std::shared_ptr<Gate>> fetchGates;
    int fetches = 0;
    // Answers of add and modify; the sent body comes back as the stored base when empty.
    std::function<Result<std::shared_ptr<Location>>()> saveReply;
    std::shared_ptr<Gate> saveGate;
    // "POST {...}" or "PATCH {...}", the body as ordered JSON.
    QStringList sent;
    std::function<Result<void>()> deleteReply;
    QList<qint64> deleted;

    QCoro::Task<Result<List>> fetchLocations() override
    {
        ++fetches;
        std::function<Result<List>()> reply;
        if (!fetchReplies.empty()) {
            reply = std::move(fetchReplies.front());
            fetchReplies.pop_front();
        }
        std::shared_ptr<Gate> gate;
        if (!fetchGates.empty()) {
            gate = fetchGates.front();
            fetchGates.pop_front();
        }
        co_await NextTurn();
        if (gate) {
            co_await *gate;
        }
        if (reply) {
            co_return reply();
        }
        co_return Result<List>(Success<List>{locations});
    }
    QCoro::Task<Result<std::shared_ptr<Location>>> fetchLocation(qint64) override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<Result<ApiLocation>> fetchLocationsDiff(std::optional<QString>,
                                                        std::optional<CancellationToken>) override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<Result<std::shared_ptr<Location>>> addLocation(AddLocationEntity entity) override
    {
        sent << QStringLiteral("POST ") + QString::fromUtf8(encodeOrdered(entity));
        Result<std::shared_ptr<Location>> answer = co_await answerSave(entity.locationName);
        co_return answer;
    }
    QCoro::Task<Result<std::shared_ptr<Location>>> modifyLocation(ModifyLocationEntity entity) override
    {
        sent << QStringLiteral("PATCH ") + QString::fromUtf8(encodeOrdered(entity));
        Result<std::shared_ptr<Location>> answer = co_await answerSave(entity.locationName);
        co_return answer;
    }
    QCoro::Task<Result<void>> deleteLocation(qint64 locationId) override
    {
        deleted << locationId;
        co_await NextTurn();
        if (deleteReply) {
            co_return deleteReply();
        }
        co_return Result<void>(Success<void>{});
    }

private:
    QCoro::Task<Result<std::shared_ptr<Location>>> answerSave(QString name)
    {
        co_await NextTurn();
        if (saveGate) {
            co_await *saveGate;
        }
        if (saveReply) {
            co_return saveReply();
        }
        auto stored = std::make_shared<Location>();
        stored->locationId = 99;
        stored->locationName = name;
        co_return Result<std::shared_ptr<Location>>(Success<std::shared_ptr<Location>>{stored});
    }
};

} // namespace hv::test
