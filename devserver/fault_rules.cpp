/*
 * Turns JSON descriptions into fault rules, finds the rule that hits a request and bends the
 * server's answer by it. Rules wait in one list in the order they were added. take walks that
 * list, hands out a copy of the first match and uses up one of its counted uses; apply then
 * changes a ReplyScript without touching the list. A refused description yields no rule at all.
 */
#include "fault_rules.h"

#include <array>
#include <utility>

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

constexpr std::array kActionNames{
    std::pair{FaultRule::Action::status, "status"},     std::pair{FaultRule::Action::delay, "delay"},
    std::pair{FaultRule::Action::stall, "stall"},       std::pair{FaultRule::Action::pause, "pause"},
    std::pair{FaultRule::Action::truncate, "truncate"}, std::pair{FaultRule::Action::close, "close"},
};

} // namespace

std::optional<FaultRule> FaultRule::fromJson(const QJsonObject &object, QString *error)
{
    const auto refuse = [error](const QString &reason) {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    };
    FaultRule rule;
    rule.method = object.value(u"method").toString().toUpper().toLatin1();
    if (!object.value(u"path").isString() || !object.value(u"path").toString().startsWith(u'/')) {
        return refuse(u"path must be a text starting with /"_s);
    }
    rule.pathPrefix = object.value(u"path").toString().toUtf8();
    const QJsonValue query = object.value(u"query");
    // A missing query is undefined and leaves the substring empty, which matches any query; a
    // value of another type, null included, is refused.
    if (!query.isUndefined() && !query.isString()) {
        return refuse(u"query must be a text"_s);
    }
    rule.querySubstring = query.toString().toUtf8();
    const QString action = object.value(u"action").toString(u"status"_s);
    const auto found = std::find_if(kActionNames.begin(), kActionNames.end(),
                                    [&](const auto &entry) { return action == QLatin1String(entry.second); });
    if (found == kActionNames.end()) {
        return refuse(u"unknown action"_s);
    }
    rule.action = found->first;
    rule.status = object.value(u"status").toInt(500);
    const QJsonValue body = object.value(u"body");
    rule.body = body.isString() ? body.toString().toUtf8() : QByteArray(R"({"errors":[{"code":"fault"}]})");
    rule.duration = std::chrono::milliseconds(object.value(u"ms").toInteger(0));
    // Zero, like a missing times, leaves the count absent, so the rule applies until the list is
    // cleared.
    if (object.contains(u"times")) {
        const qint64 times = object.value(u"times").toInteger(0);
        if (times < 0) {
            return refuse(u"times must not be negative"_s);
        }
        if (times > 0) {
            rule.times = static_cast<int>(times);
        }
    }
    return rule;
}

void FaultRules::add(FaultRule rule)
{
    _rules.append(std::move(rule));
}

void FaultRules::clear()
{
    _rules.clear();
}

bool FaultRules::matches(const FaultRule &rule, const HttpRequestRecord &request)
{
    return (rule.method.isEmpty() || rule.method == request.method) && request.path.startsWith(rule.pathPrefix) &&
           (rule.querySubstring.isEmpty() || request.rawQuery.contains(rule.querySubstring));
}

std::optional<FaultRule> FaultRules::take(const HttpRequestRecord &request)
{
    for (qsizetype i = 0; i < _rules.size(); ++i) {
        FaultRule &rule = _rules[i];
        if (!matches(rule, request)) {
            continue;
        }
        // Copied first, because removeAt leaves the reference dangling. With times 2 the first
        // call lowers the count to 1, the second to 0, which removes the rule, and a third no
        // longer finds it.
        const FaultRule used = rule;
        if (rule.times && --*rule.times == 0) {
            _rules.removeAt(i);
        }
        return used;
    }
    return std::nullopt;
}

ReplyScript FaultRules::apply(const FaultRule &rule, ReplyScript answer)
{
    // An answer still being made has no body to halve, so the rule goes into a continuation that
    // applies it to the finished script. A status rule needs nothing from that script and replaces
    // it at once.
    if (answer.later && rule.action != FaultRule::Action::status) {
        answer.later = std::make_shared<QFuture<ReplyScript>>(
            answer.later->then([rule](ReplyScript made) { return apply(rule, std::move(made)); }));
        return answer;
    }
    // Rounds down: a body of 5 bytes is cut at 2.
    const qint64 half = answer.body.size() / 2;
    switch (rule.action) {
    case FaultRule::Action::status:
        return ReplyScript::json(rule.status, rule.body);
    case FaultRule::Action::delay:
        answer.delayBeforeHeaders = rule.duration;
        break;
    case FaultRule::Action::stall:
        answer.stall = true;
        break;
    case FaultRule::Action::pause:
        answer.pause = ReplyScript::Pause{half, rule.duration, false};
        break;
    case FaultRule::Action::truncate:
        // The head is written from the shortened body, so Content-Length matches it unless the
        // answer's headers already carry one; close instead keeps the body whole and announces its
        // full length.
        answer.body.truncate(half);
        break;
    case FaultRule::Action::close:
        answer.closeAfterBytes = half;
        break;
    }
    return answer;
}

} // namespace hv::dev
