#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtGlobal>

namespace hv::test {

// The JSON object a test writes inline; a fixture that does not parse stops the test program.
inline QJsonObject jsonObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qFatal("bad JSON fixture: %s", qPrintable(error.errorString()));
    }
    return document.object();
}

} // namespace hv::test
