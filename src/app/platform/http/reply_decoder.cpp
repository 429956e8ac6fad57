#include "platform/http/reply_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <QJsonDocument>
#include <QJsonParseError>

#include "platform/release_on_worker.h"

namespace hv {

namespace {

// Objects and arrays, and values: every comma and every opened object or array, which is the number of
// array elements and object members less at most one per container. Strings are skipped with their
// escapes; the counts of a body that is not JSON do not matter, since it fails to parse anyway.
struct JsonCounts {
    qsizetype containers = 0;
    qsizetype values = 0;
};

// Every '{', '[' and ',' of the body, those inside strings too: never fewer than countJson finds. Reading 16
// bytes a step where the processor allows, it takes about half as long as countJson, and a body of the usual
// kind is let through after this pass alone.
JsonCounts countEveryStructuralByte(QByteArrayView body)
{
    JsonCounts counts;
    qsizetype commas = 0;
    const char *at = body.data();
    const char *const end = at + body.size();
#if defined(__SSE2__) && defined(__x86_64__)
    // A matching byte compares as -1, so subtracting counts it in its byte lane; the lanes are summed before
    // 255 steps could overflow them.
    const __m128i zero = _mm_setzero_si128();
    const __m128i brace = _mm_set1_epi8('{');
    const __m128i bracket = _mm_set1_epi8('[');
    const __m128i comma = _mm_set1_epi8(',');
    __m128i openedSum = zero;
    __m128i commaSum = zero;
    while (end - at >= 16) {
        __m128i openedLanes = zero;
        __m128i commaLanes = zero;
        const char *const stop = at + 16 * std::min<qsizetype>(255, (end - at) / 16);
        for (; at < stop; at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            openedLanes =
                _mm_sub_epi8(openedLanes, _mm_or_si128(_mm_cmpeq_epi8(bytes, brace), _mm_cmpeq_epi8(bytes, bracket)));
            commaLanes = _mm_sub_epi8(commaLanes, _mm_cmpeq_epi8(bytes, comma));
        }
        openedSum = _mm_add_epi64(openedSum, _mm_sad_epu8(openedLanes, zero));
        commaSum = _mm_add_epi64(commaSum, _mm_sad_epu8(commaLanes, zero));
    }
    counts.containers = _mm_cvtsi128_si64(openedSum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(openedSum, openedSum));
    commas = _mm_cvtsi128_si64(commaSum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(commaSum, commaSum));
#endif
    for (; at < end; ++at) {
        counts.containers += *at == '{' || *at == '[' ? 1 : 0;
        commas += *at == ',' ? 1 : 0;
    }
    counts.values = counts.containers + commas;
    return counts;
}

// Counts until the end, or until the given limits hold whatever follows: every byte left adds at most one of
// each.
JsonCounts countJson(QByteArrayView body, qsizetype maxContainers, qsizetype maxValues)
{
    JsonCounts counts;
    const char *at = body.data();
    const char *const end = at + body.size();
    while (at < end) {
        const qsizetype left = end - at;
        if (counts.containers + left <= maxContainers && counts.values + left <= maxValues) {
            break;
        }
        switch (*at) {
        case '"':
            at = jsonStringEnd(at + 1, end);
            if (at == end) {
                return counts;
            }
            break;
        case '{':
        case '[':
            ++counts.containers;
            ++counts.values;
            break;
        case ',':
            ++counts.values;
            break;
        default:
            break;
        }
        ++at;
    }
    return counts;
}

// The body's first `limit` bytes at most. A body that reaches the limit may have been cut (here, or by the
// exchange, which keeps no more of an error body), so a character left incomplete at its end is dropped.
QByteArrayView keptPart(QByteArrayView body, qsizetype limit)
{
    if (body.size() < limit) {
        return body;
    }
    QByteArrayView kept = body.first(limit);
    qsizetype lead = kept.size() - 1;
    while (lead >= 0 && lead > kept.size() - 4 && (static_cast<unsigned char>(kept[lead]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead < 0) {
        return kept;
    }
    const auto first = static_cast<unsigned char>(kept[lead]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return kept.size() - lead < length ? kept.first(lead) : kept;
}

std::string refusal(const std::string &limit, const QString &request)
{
    return request.isEmpty() ? limit : limit + " (" + request.toStdString() + ")";
}

} // namespace

const char *jsonStringEnd(const char *from, const char *end)
{
    const char *search = from;
    while (search < end) {
        const auto *quote = static_cast<const char *>(std::memchr(search, '"', std::size_t(end - search)));
        if (!quote) {
            return end;
        }
        const char *before = quote;
        while (before > from && before[-1] == '\\') {
            --before;
        }
        if ((quote - before) % 2 == 0) {
            return quote;
        }
        search = quote + 1;
    }
    return end;
}

bool isJsonMediaType(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray type =
        contentType.first(semicolon < 0 ? contentType.size() : semicolon).trimmed().toByteArray().toLower();
    if (type == "application/json") {
        return true;
    }
    return type.startsWith("application/") && type.endsWith("+json");
}

ReplyBody replyBodyValue(QByteArrayView body, bool json, const ReplyLimits &limits)
{
    const QByteArrayView kept = keptPart(body, limits.bytes);
    if (json) {
        try {
            checkJsonCounts(kept, limits);
        } catch (const JsonTypeError &) {
            return QString::fromUtf8(kept);
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(kept.toByteArray(), &error);
        if (error.error == QJsonParseError::NoError) {
            return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        }
    }
    return QString::fromUtf8(kept);
}

void checkJsonCounts(QByteArrayView body, const ReplyLimits &limits, const QString &request)
{
    const qsizetype bySize = kContainersFreeOfSize + body.size() / kMinBytesPerContainer;
    const qsizetype maxContainers = std::min(limits.containers, bySize);
    if (const JsonCounts atMost = countEveryStructuralByte(body);
        atMost.containers <= maxContainers && atMost.values <= limits.values) {
        return;
    }
    const JsonCounts counts = countJson(body, maxContainers, limits.values);
    if (counts.containers > limits.containers) {
        throw JsonTypeError(
            refusal("a reply of at most " + std::to_string(limits.containers) + " objects and arrays", request));
    }
    if (counts.containers > bySize) {
        throw JsonTypeError(refusal("a reply of " + std::to_string(body.size()) + " bytes to hold at most " +
                                        std::to_string(bySize) + " objects and arrays",
                                    request));
    }
    if (counts.values > limits.values) {
        throw JsonTypeError(refusal("a reply of at most " + std::to_string(limits.values) + " values", request));
    }
}

bool isMalformedJson(const QByteArray &body, bool json, const ReplyLimits &limits, const QString &request)
{
    if (!json || body.isEmpty()) {
        return false;
    }
    checkJsonCounts(body, limits, request);
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error != QJsonParseError::NoError;
}

ParsedObject parseObjectBody(const QByteArray &body, bool json, const ReplyLimits &limits, const QString &request)
{
    if (body.isEmpty()) {
        return {false, std::nullopt, "a JSON object, not an empty body"};
    }
    if (!json) {
        return {true, std::nullopt, nullptr};
    }
    checkJsonCounts(body, limits, request);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return {true, std::nullopt, nullptr};
    }
    if (!document.isObject()) {
        return {false, std::nullopt, "a JSON object"};
    }
    return {false, document.object(), nullptr};
}

void releaseParsed(ParsedObject parsed, qsizetype bodySize)
{
    if (bodySize < kWorkerDecodeThreshold || !parsed.object) {
        return;
    }
    releaseOnWorker(std::move(*parsed.object));
}

} // namespace hv
