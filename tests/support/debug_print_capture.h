#pragma once

#include <QStringList>

#include "common/util/log.h"

namespace hv::test {

// Collects every debug-print line while it lives, then puts the previous sink back.
class DebugPrintCapture final
{
public:
    DebugPrintCapture() : _previous(setDebugPrintSink([this](const QString &line) { _lines.append(line); })) {}
    ~DebugPrintCapture() { setDebugPrintSink(std::move(_previous)); }
    Q_DISABLE_COPY_MOVE(DebugPrintCapture)

    const QStringList &lines() const { return _lines; }
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
    DebugPrintSink _previous;
};

} // namespace hv::test
