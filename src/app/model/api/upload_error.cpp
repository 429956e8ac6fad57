#include "model/api/upload_error.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/util/json_type_error.h"
#include "model/entity/upload_error_result_entities.h"
#include "platform/http/http_client.h"
#include "platform/http/reply_decoder.h"
#include "platform/http/transport_error.h"
#include "platform/release_on_worker.h"

namespace hv {

namespace {

constexpr int kBadRequest = 400;

// Where a walk ends: the text ended first (a body cut at its size) or does not go on as JSON.
constexpr qsizetype kStop = -1;

// A refusal read as far as it goes, for its first error's code and, for a DataError, its count and rows. Its text is
// walked value by value without building them, the members of the envelope found by name in any order, and each row
// of the list decoded on its own, so a list longer than the limits allow, a body cut at their size or a faulty row
// leaves the other rows readable; at most `limits.elements` of them are read, each within the limits' counts.
class RefusalWalk final
{
public:
    RefusalWalk(QByteArrayView text, const ReplyLimits &limits) : _text(text), _limits(limits) {}

    // Walks the body from its start, as far as it goes.
    void walk()
    {
        (void)members(skipSpace(0), [this](const QString &name, qsizetype at) { return topMember(name, at); });
    }

    std::optional<QString> code;
    // Whether the first error's additionalInfo carries a list of rows, read as a DataError's.
    bool listsRows = false;
    std::optional<qint64> count;
    QStringList rows;
    // The rows the list holds as far as it goes, those not read included.
    qsizetype listed = 0;

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    qsizetype skipSpace(qsizetype at) const
    {
        while (at < _text.size() && isSpace(_text[at])) {
            ++at;
        }
        return at;
    }

    // Whether `c` stands at `at`, which may be kStop.
    bool opens(qsizetype at, char c) const { return at >= 0 && at < _text.size() && _text[at] == c; }

    // One past the closing quote of the string that opens at `at`.
    qsizetype stringEnd(qsizetype at) const
    {
        const char *const end = _text.data() + _text.size();
        const char *const quote = jsonStringEnd(_text.data() + at + 1, end);
        return quote == end ? kStop : quote - _text.data() + 1;
    }

    // One past the value that starts at `at`. Objects and arrays end where their brackets balance (what lies
    // between is checked when a row is decoded); a number or a literal ends before the delimiter that must follow
    // it, since a cut one may have gone on.
    qsizetype valueEnd(qsizetype at) const
    {
        if (at >= _text.size()) {
            return kStop;
        }
        if (_text[at] == '"') {
            return stringEnd(at);
        }
        if (_text[at] == '{' || _text[at] == '[') {
            qsizetype depth = 0;
            for (qsizetype i = at; i < _text.size(); ++i) {
                switch (_text[i]) {
                case '"':
                    i = stringEnd(i);
                    if (i == kStop) {
                        return kStop;
                    }
                    --i;
                    break;
                case '{':
                case '[':
                    ++depth;
                    break;
                case '}':
                case ']':
                    if (--depth == 0) {
                        return i + 1;
                    }
                    break;
                default:
                    break;
                }
            }
            return kStop;
        }
        for (qsizetype i = at; i < _text.size(); ++i) {
            const char c = _text[i];
            if (c == ',' || c == '}' || c == ']' || isSpace(c)) {
                return i == at ? kStop : i;
            }
        }
        return kStop;
    }

    // The value in [at, end), decoded alone.
    std::optional<QJsonValue> valueIn(qsizetype at, qsizetype end) const
    {
        const QByteArray wrapped = '[' + _text.sliced(at, end - at).toByteArray() + ']';
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
        if (error.error != QJsonParseError::NoError) {
            return std::nullopt;
        }
        return document.array().at(0);
    }

    // The string in [at, end), quotes included: its text as it stands when it holds no escape, else decoded.
    std::optional<QString> stringIn(qsizetype at, qsizetype end) const
    {
        const QByteArrayView inside = _text.sliced(at + 1, end - at - 2);
        if (!inside.contains('\\')) {
            return QString::fromUtf8(inside);
        }
        const std::optional<QJsonValue> value = valueIn(at, end);
        return value && value->isString() ? std::optional(value->toString()) : std::nullopt;
    }

    // Calls `item(its start)` for each item of the object or array that opens at `at` with `open`; `item` returns one
    // past the item, or kStop to end the walk. One past the object or array, or kStop when it ends early.
    template <typename Item>
    qsizetype items(qsizetype at, char open, char close, Item item) const
    {
        if (!opens(at, open)) {
            return kStop;
        }
        at = skipSpace(at + 1);
        if (opens(at, close)) {
            return at + 1;
        }
        for (;;) {
            at = item(at);
            if (at == kStop) {
                return kStop;
            }
            at = skipSpace(at);
            if (opens(at, close)) {
                return at + 1;
            }
            if (!opens(at, ',')) {
                return kStop;
            }
            at = skipSpace(at + 1);
        }
    }

    // As items, calling `member(name, start of its value)` for each member of an object.
    template <typename Member>
    qsizetype members(qsizetype at, Member member) const
    {
        return items(at, '{', '}', [this, &member](qsizetype start) {
            const qsizetype nameEnd = opens(start, '"') ? stringEnd(start) : kStop;
            const std::optional<QString> name = nameEnd == kStop ? std::nullopt : stringIn(start, nameEnd);
            const qsizetype colon = name ? skipSpace(nameEnd) : kStop;
            return opens(colon, ':') ? member(*name, skipSpace(colon + 1)) : kStop;
        });
    }

    // As items, for the elements of an array.
    template <typename Element>
    qsizetype elements(qsizetype at, Element element) const
    {
        return items(at, '[', ']', element);
    }

    qsizetype topMember(const QString &name, qsizetype at)
    {
        if (name != u"errors" || !opens(at, '[')) {
            return valueEnd(at);
        }
        bool first = true;
        return elements(at, [this, &first](qsizetype element) {
            if (!std::exchange(first, false)) {
                return valueEnd(element);
            }
            return members(element,
                           [this](const QString &member, qsizetype value) { return errorMember(member, value); });
        });
    }

    // A member of the first error.
    qsizetype errorMember(const QString &name, qsizetype at)
    {
        if (name == u"additionalInfo" && opens(at, '{')) {
            return members(at, [this](const QString &member, qsizetype value) { return infoMember(member, value); });
        }
        const qsizetype end = valueEnd(at);
        if (name == u"code" && end != kStop && opens(at, '"')) {
            code = stringIn(at, end);
        }
        return end;
    }

    // A member of the first error's additionalInfo.
    qsizetype infoMember(const QString &name, qsizetype at)
    {
        const bool mayBeDataError = !code || uploadErrorTypeFrom(*code) == UploadErrorType::dataError;
        if (name == u"dataErrors" && opens(at, '[') && mayBeDataError) {
            listsRows = true;
            return elements(at, [this](qsizetype element) {
                const qsizetype end = valueEnd(element);
                if (end != kStop && listed++ < _limits.elements) {
                    readRow(element, end);
                }
                return end;
            });
        }
        const qsizetype end = valueEnd(at);
        if (name == u"amountOfErrors" && end != kStop) {
            if (const std::optional<QJsonValue> value = valueIn(at, end); value && value->isDouble()) {
                try {
                    count = FieldCodec<qint64>::fromJson(*value);
                } catch (const JsonTypeError &) {
                    // Not a count: the rows listed stand for it.
                }
            }
        }
        return end;
    }

    // A row that does not decode is left out; the others are still read.
    void readRow(qsizetype at, qsizetype end)
    {
        const QByteArrayView span = _text.sliced(at, end - at);
        try {
            checkJsonCounts(span, _limits);
            QJsonParseError error{};
            const QJsonDocument document =
                QJsonDocument::fromJson(QByteArray::fromRawData(span.data(), span.size()), &error);
            if (error.error == QJsonParseError::NoError && document.isObject()) {
                rows.append(fromJson<ErrorRow>(document.object()).buildErrorColumns());
            }
        } catch (const JsonTypeError &) {
            // Beyond the limits' counts, or not a row.
        }
    }

    QByteArrayView _text;
    ReplyLimits _limits;
};

// Frees the body of the error when this holds the last of it, a piece at a time (freeBytesInSteps).
void releaseBody(std::shared_ptr<const TransportError> error)
{
    const auto *bytes = error->reply() ? std::get_if<QByteArray>(&error->reply()->body) : nullptr;
    if (!bytes) {
        return;
    }
    QByteArray body = *bytes;
    error.reset();
    freeBytesInSteps(std::move(body));
}

} // namespace

UploadError::UploadError(const TransportError &error, const ReplyLimits &limits)
{
    if (error.kind() != TransportErrorKind::badResponse || error.statusCode() != kBadRequest) {
        return;
    }
    const TransportReply &reply = *error.reply();
    const ListElementLimit elements(limits.elements);
    if (const auto *json = std::get_if<QJsonValue>(&reply.body)) {
        if (json->isObject()) {
            try {
                take(fromJson<ApiUploadErrorResultEntities>(json->toObject()));
            } catch (const JsonTypeError &) {
                // Not an error body: otherError.
            }
        }
        return;
    }
    const auto *body = std::get_if<QByteArray>(&reply.body);
    if (!body || !isJsonMediaType(reply.headers.value("content-type").value_or(QByteArray()))) {
        return;
    }
    // A DataError is read row by row, whole or not: it alone may be long, and so it never becomes one parsed tree
    // beside its records.
    RefusalWalk walk(*body, limits);
    walk.walk();
    // Rows make it a DataError whatever came of the code: a server that writes members in name order puts it after
    // them, and a body cut at the limit then ends before it.
    if (walk.listsRows || uploadErrorTypeFrom(walk.code.value_or(QString())) == UploadErrorType::dataError) {
        type = UploadErrorType::dataError;
        messages = std::move(walk.rows);
        amountOfErrors = walk.count.value_or(walk.listed);
        return;
    }
    // Any other refusal decodes whole or says nothing; one as long as the limit was cut there.
    if (body->size() < limits.bytes) {
        const DecodeOutcome<ApiUploadErrorResultEntities> whole =
            decodeReplyBody<ApiUploadErrorResultEntities>(*body, true, limits);
        if (whole.value) {
            take(*whole.value);
        }
    }
}

QCoro::Task<UploadError> UploadError::read(std::shared_ptr<const TransportError> error, ReplyLimits limits)
{
    const auto *body = error->reply() ? std::get_if<QByteArray>(&error->reply()->body) : nullptr;
    const qsizetype size = body ? body->size() : 0;
    auto outcome = std::make_shared<UploadError>();
    // Named: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<void()> work = [outcome, error = std::move(error), limits]() mutable {
        *outcome = UploadError(*error, limits);
        releaseBody(std::exchange(error, nullptr));
    };
    co_await HttpClient::decode(size, std::move(work));
    co_return std::move(*outcome);
}

void UploadError::take(const ApiUploadErrorResultEntities &entities)
{
    if (entities.errors.isEmpty()) {
        return;
    }
    const UploadErrorResultEntities &first = entities.errors.at(0);
    type = uploadErrorTypeFrom(first.code);
    if (type == UploadErrorType::dataError && first.additionalInfo) {
        messages = first.additionalInfo->buildErrorMessages();
        amountOfErrors = first.additionalInfo->amountOfErrors;
    }
}

} // namespace hv
