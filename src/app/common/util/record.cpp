#include "common/util/record.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace hv {

// QJsonDocument writes only arrays and objects, so a single value is written inside an array.
QByteArray detail::compactJson(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QByteArray encodeOrdered(const JsonFields &fields)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += detail::compactJson(fields.at(i).key);
        text += ':';
        text += detail::compactJson(fields.at(i).value);
    }
    text += '}';
    return text;
}

} // namespace hv
