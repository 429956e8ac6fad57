#pragma once

#include <chrono>
#include <optional>

#include <QTcpServer>

#include "platform/http/http_limits.h"
#include "platform/http/transport_error.h"
#include "support/await_task.h"

namespace hv::test {

using namespace std::chrono_literals;

// Every exchange in these tests ends long before this, or the test program aborts.
inline constexpr std::chrono::milliseconds kTaskLimit = 15s;
// Network limits injected short, so the time-out cases run quickly.
inline constexpr HttpLimits kShortLimits{250ms, 250ms, 250ms};
// Limits for exchanges that must succeed, generous so a loaded machine does not fail them.
inline constexpr HttpLimits kPatientLimits{10s, 10s, 10s};

// The TransportError the task failed with, or nothing when it succeeded. Other exceptions pass through.
template <class T>
std::optional<TransportError> failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), kTaskLimit);
    } catch (const TransportError &error) {
        return error;
    }
    return std::nullopt;
}

// A port on 127.0.0.1 that nothing listens on.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace hv::test
