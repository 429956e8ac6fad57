#include "ui/login/login_notifier.h"

#include "model/api/transport_error.h"

namespace hv {

namespace {

// Stands in until the token request and the emergency account check are wired in: every attempt ends
// as if the server could not be reached.
class UnwiredLoginNotifier final : public LoginNotifier
{
public:
    QCoro::Task<> postAuth(QString, QString, QString) override
    {
        setLoading();
        setError(std::make_exception_ptr(TransportError(TransportErrorKind::connectionError)));
        co_return;
    }

    QCoro::Task<std::optional<AppVersion>> fetchAppVersion(QString) override { co_return std::nullopt; }

    QCoro::Task<> signIn(Auth) override { co_return; }
};

} // namespace

LoginNotifier::LoginNotifier() : Notifier(AsyncValue<Auth>()) {}

LoginNotifier::~LoginNotifier() = default;

std::unique_ptr<LoginNotifier> makeLoginNotifier(Ref)
{
    return std::make_unique<UnwiredLoginNotifier>();
}

} // namespace hv
