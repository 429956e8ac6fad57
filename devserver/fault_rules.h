#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "http_server_core.h"

namespace hv::dev {

// A fault switched on for requests whose method and path prefix match, and whose query text (as sent,
// percent-encoded) contains the query substring when one is given. It applies once, a number of times, or
// until the rules are cleared.
struct FaultRule {
    enum class Action {
        status,   // answer with status and body instead of the endpoint
        delay,    // wait duration before the headers
        stall,    // never answer
        pause,    // stop for duration in the middle of the body
        truncate, // send only the first half of the body, as if it were whole
        close,    // close the connection in the middle of the body
    };

    QByteArray method{}; // empty: any method
    QByteArray pathPrefix{};
    QByteArray querySubstring{}; // empty: any query
    Action action = Action::status;
    int status = 500;
    QByteArray body{};
    std::chrono::milliseconds duration{0};
    std::optional<int> times{}; // absent: until cleared

    // {"method": "GET", "path": "/heli/api/v1/version", "query": "page=2", "action": "status", "status": 503,
    //  "body": "...", "ms": 2000, "times": 1}; nullopt with the reason in error when it does not read.
    static std::optional<FaultRule> fromJson(const QJsonObject &object, QString *error);
};

class FaultRules final
{
public:
    void add(FaultRule rule);
    void clear();
    [[nodiscard]] qsizetype size() const { return _rules.size(); }

    // Whether the rule applies to the request: method, path prefix and query substring.
    [[nodiscard]] static bool matches(const FaultRule &rule, const HttpRequestRecord &request);
    // The first rule matching the request, counted as used.
    std::optional<FaultRule> take(const HttpRequestRecord &request);
    // Changes the endpoint's answer by the rule; a status rule replaces it.
    static ReplyScript apply(const FaultRule &rule, ReplyScript answer);

private:
    QList<FaultRule> _rules;
};

} // namespace hv::dev
