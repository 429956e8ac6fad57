#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include <QString>
#include <QStringView>

namespace hv {

// Where debug lines go. Start-up installs the discarding sink, so the product writes nothing; tests install
// a capturing one. The default writes to the Qt message handler.
using DebugPrintSink = std::function<void(const QString &line)>;

// Writes one line through the current sink.
void debugPrint(const QString &line);
// Installs a sink and returns the previous one; an empty sink discards every line.
DebugPrintSink setDebugPrintSink(DebugPrintSink sink);
// The sink that writes to the Qt message handler.
DebugPrintSink defaultDebugPrintSink();
// True while the discarding sink is installed, so callers can skip formatting lines nobody reads.
bool isDebugPrintDiscarding();

// The text of a caught exception (its what(), read as UTF-8), or "unknown error" for a value that is not one.
[[nodiscard]] QString exceptionText(const std::exception_ptr &error);

enum class LogLevel { debug, info, error };

namespace detail {

template <class T>
concept LogText = std::convertible_to<const T &, QString> || std::convertible_to<const T &, QStringView> ||
    std::convertible_to<const T &, std::string_view> || std::convertible_to<const T &, std::u16string_view>;

template <class T>
concept LogException = std::derived_from<std::remove_cvref_t<T>, std::exception> ||
    std::same_as<std::remove_cvref_t<T>, std::exception_ptr>;

} // namespace detail

// The one diagnostic logger. A line is the caller's frame, one blank and the message; the level is carried
// but neither printed nor used to filter. Use it through `log` (write std::log for the logarithm).
class Log final
{
public:
    static constexpr const Log &instance() { return _instance; }

    void debug(const QString &message, std::source_location where = std::source_location::current()) const;
    void info(const QString &message, std::source_location where = std::source_location::current()) const;

    // Texts are logged as they are, exceptions by their text; every other value is ignored. The constraints
    // keep the catch-all from swallowing string literals.
    template <detail::LogText Text>
    void error(const Text &message, std::source_location where = std::source_location::current()) const
    {
        write(toText(message), LogLevel::error, where);
    }
    void error(const std::exception &error, std::source_location where = std::source_location::current()) const;
    void error(const std::exception_ptr &error, std::source_location where = std::source_location::current()) const;
    template <class T>
    requires(!detail::LogText<T> &&
             !detail::LogException<T>) void error(const T &,
                                                  std::source_location = std::source_location::current()) const
    {}

private:
    constexpr Log() = default;

    template <class Text>
    static QString toText(const Text &message)
    {
        if constexpr (std::convertible_to<const Text &, QString>) {
            return QString(message);
        } else if constexpr (std::convertible_to<const Text &, QStringView>) {
            return QStringView(message).toString();
        } else if constexpr (std::convertible_to<const Text &, std::u16string_view>) {
            const std::u16string_view view(message);
            return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
        } else {
            const std::string_view view(message);
            return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
        }
    }

    void write(const QString &message, LogLevel level, const std::source_location &where) const;

    static const Log _instance;
};

inline constexpr Log Log::_instance{};

// Constant-initialised, so it is usable from any static initialiser.
inline constexpr const Log &log = Log::instance();

} // namespace hv
