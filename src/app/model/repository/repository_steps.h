#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/util/const_list.h"
#include "common/util/log.h"
#include "state/provider.h"
#include "state/result.h"

// The few steps a REST repository adds between its data source and the Result (state/result.h).

namespace hv {

// A repository's data source: taken from its provider at first use, then kept.
template <class DataSource>
class LazyDataSource final
{
public:
    using Definition = Provider<std::shared_ptr<DataSource>>;

    LazyDataSource(Ref ref, const Definition &provider) : _ref(std::move(ref)), _provider(&provider) {}

    DataSource &operator*()
    {
        if (!_dataSource) {
            _dataSource = _ref.read(*_provider);
        }
        return *_dataSource;
    }
    DataSource *operator->() { return &**this; }

private:
    Ref _ref;
    const Definition *_provider;
    std::shared_ptr<DataSource> _dataSource;
};

// The task's value after one step, run before anyone else sees it. An error of the task or of the step
// passes through.
template <class T, class Step>
auto afterStep(QCoro::Task<T> task, Step step) -> QCoro::Task<std::invoke_result_t<Step &, T &&>>
{
    T value = co_await std::move(task);
    co_return step(std::move(value));
}

// A reply's list, or [] when the reply has none.
template <class T>
QList<T> listOrEmpty(const std::optional<ConstList<T>> &list)
{
    return list ? list->list() : QList<T>();
}

// The first entry of a reply's list; none when the list is absent or empty.
template <class T>
std::optional<T> firstOrNone(const std::optional<ConstList<T>> &list)
{
    if (!list || list->isEmpty()) {
        return std::nullopt;
    }
    return list->at(0);
}

// The first record of a reply's list; null when the list is absent or empty.
template <class R>
std::shared_ptr<R> firstOrNull(const std::optional<ConstList<std::shared_ptr<R>>> &list)
{
    return firstOrNone(list).value_or(nullptr);
}

// Writes the text of any error of the task to the debug log, then lets the error through unchanged.
template <class T>
QCoro::Task<T> loggingErrors(QCoro::Task<T> task, std::source_location where = std::source_location::current())
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return;
        } else {
            T value = co_await std::move(task);
            co_return value;
        }
    } catch (const std::exception &exception) {
        log.debug(QString::fromUtf8(exception.what()), where);
        error = std::current_exception();
    }
    std::rethrow_exception(error);
}

} // namespace hv
