#pragma once

#include <mutex>

#include <QStringList>

#include "common/util/log.h"

namespace hv::test {

// Collects every debug-print line while it lives, then puts the previous sink back. Workers print too, so
// the lines are kept under a lock and handed out as a copy.
class DebugPrintCapture final
{
public:
    DebugPrintCapture()
        : _previous(setDebugPrintSink([this](const QString &line) {
              const std::scoped_lock lock(_mutex);
              _lines.append(line);
          }))
    {}
    ~DebugPrintCapture() { setDebugPrintSink(std::move(_previous)); }
    Q_DISABLE_COPY_MOVE(DebugPrintCapture)

    QStringList lines() const
    {
        const std::scoped_lock lock(_mutex);
        return _lines;
    }
    void clear()
    {
        const std::scoped_lock lock(_mutex);
        _lines.clear();
    }

private:
    mutable std::mutex _mutex;
    QStringList _lines;
    DebugPrintSink _previous;
};

} // namespace hv::test
