/*
 * Builds the parameters and bodies of a request. The overloads for numbers, optionals and lists
 * all end in the text overload of add, so entries keep the order of the calls and repeated names
 * are kept; the HttpBody factories wrap their content in the matching variant alternative.
 */
#include "platform/http/http_request.h"

namespace hv {

OrderedParams &OrderedParams::add(const QString &name, const QString &value)
{
    _entries.append({name, value});
    return *this;
}

OrderedParams &OrderedParams::add(const QString &name, qint64 value)
{
    return add(name, QString::number(value));
}

OrderedParams &OrderedParams::addOptional(const QString &name, const std::optional<QString> &value)
{
    if (value) {
        add(name, *value);
    }
    return *this;
}

OrderedParams &OrderedParams::addList(const QString &name, const QStringList &values)
{
    for (const QString &value : values) {
        add(name, value);
    }
    return *this;
}

OrderedParams &OrderedParams::addList(const QString &name, const QList<qint64> &values)
{
    for (const qint64 value : values) {
        add(name, value);
    }
    return *this;
}

// Only null and undefined are dropped: a = null, b = "" and c = 0 leave b and c. If nothing is
// left the body is still a Json one, not None.
HttpBody HttpBody::fields(const JsonFields &fields)
{
    JsonFields present;
    for (const JsonField &field : fields) {
        if (!field.value.isNull() && !field.value.isUndefined()) {
            present.append(field);
        }
    }
    return jsonBytes(encodeOrdered(present));
}

HttpBody HttpBody::jsonBytes(QByteArray bytes)
{
    return HttpBody(Json{std::move(bytes)});
}

HttpBody HttpBody::form(OrderedParams fields)
{
    return HttpBody(Form{std::move(fields)});
}

HttpBody HttpBody::multipart(QList<MultipartPart> parts)
{
    return HttpBody(Multipart{std::move(parts)});
}

} // namespace hv
