#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace hv {

// A handle to one cancellation flag, shared by its copies. Cancelling aborts every exchange that carries
// it; once cancelled it stays cancelled, so a new run needs a new token. Used on the UI thread only.
class CancellationToken final
{
public:
    CancellationToken();

private:
    struct State;

public:
    void cancel() const;
    [[nodiscard]] bool isCancelled() const;

    // Keeps a callback registered until it is destroyed.
    class Registration final
    {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();

    private:
        friend class CancellationToken;
        Registration(std::weak_ptr<State> state, std::uint64_t id);
        void reset();

        std::weak_ptr<State> _state;
        std::uint64_t _id = 0;
    };

    // Calls the callback once when the token is cancelled. On a token already cancelled nothing is
    // registered: callers check isCancelled() first.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken &a, const CancellationToken &b) { return a._state == b._state; }

private:
    std::shared_ptr<State> _state;
};

} // namespace hv
