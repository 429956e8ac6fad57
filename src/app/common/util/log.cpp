/*
 * Sends diagnostic lines to one process-wide sink that can be replaced while the program runs.
 * Log's methods turn their argument into text for write(), which puts the caller's frame before
 * it; debugPrint() passes its line on bare. Both call a copy of the sink, so a sink may itself log
 * or install another without a deadlock on sinkMutex.
 */
#include "common/util/log.h"

#include <mutex>
#include <utility>

#include <QDebug>

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Workers may log too, so the sink is swapped and copied under a lock and called outside it.
std::mutex sinkMutex;

// Built on first use, so a line logged during static initialisation still finds a sink. The
// reference is to the shared object, so callers hold sinkMutex while they use it.
DebugPrintSink &currentSink()
{
    static DebugPrintSink sink = defaultDebugPrintSink();
    return sink;
}

DebugPrintSink sinkCopy()
{
    const std::scoped_lock lock(sinkMutex);
    return currentSink();
}

QString framePrefix(const std::source_location &where)
{
    const QString file = QString::fromUtf8(where.file_name());
    if (file.isEmpty() && where.line() == 0) {
        return {};
    }
    return file + u':' + QString::number(where.line()) + u':' + QString::number(where.column()) + u' ' +
           QString::fromUtf8(where.function_name()) + u' ';
}

} // namespace

void debugPrint(const QString &line)
{
    if (const DebugPrintSink sink = sinkCopy()) {
        sink(line);
    }
}

DebugPrintSink setDebugPrintSink(DebugPrintSink sink)
{
    const std::scoped_lock lock(sinkMutex);
    return std::exchange(currentSink(), std::move(sink));
}

DebugPrintSink defaultDebugPrintSink()
{
    return [](const QString &line) { qDebug().noquote() << line; };
}

bool isDebugPrintDiscarding()
{
    const std::scoped_lock lock(sinkMutex);
    return !currentSink();
}

QString exceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

void Log::debug(const QString &message, std::source_location where) const
{
    write(message, LogLevel::debug, where);
}

void Log::info(const QString &message, std::source_location where) const
{
    write(message, LogLevel::info, where);
}

void Log::error(const std::exception &error, std::source_location where) const
{
    write(QString::fromUtf8(error.what()), LogLevel::error, where);
}

void Log::error(const std::exception_ptr &error, std::source_location where) const
{
    // std::rethrow_exception needs a non-null pointer, so an empty one logs nothing.
    if (!error) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        this->error(exception, where);
    } catch (...) { // not an exception value: ignored like any other value
    }
}

void Log::write(const QString &message, LogLevel level, const std::source_location &where) const
{
    Q_UNUSED(level) // carried for callers' sake, never printed nor filtered
    const DebugPrintSink sink = sinkCopy();
    // Returning here skips building the frame prefix, and calling an empty std::function would
    // throw std::bad_function_call.
    if (!sink) {
        return;
    }
    sink(framePrefix(where) + message);
}

} // namespace hv
