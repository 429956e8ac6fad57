#pragma once

#include <variant>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// No sign-in is being routed.
struct HomeIdle final {
    friend bool operator==(const HomeIdle &, const HomeIdle &) = default;
};

// A user signed in; their details are being read before the home routes on.
struct HomeLoadingUser final {
    friend bool operator==(const HomeLoadingUser &, const HomeLoadingUser &) = default;
};

// The details of the signed-in user are read (or failed to be): the home routes on, through the first-time
// setup of the local database when it was pending at the sign-in.
struct HomeUserLoaded final {
    bool setupLocalDb = false;
    friend bool operator==(const HomeUserLoaded &, const HomeUserLoaded &) = default;
};

using HomeState = std::variant<HomeIdle, HomeLoadingUser, HomeUserLoaded>;

// What the home router reads of the stores when it builds, the logout that ends an expired offline login,
// and the sign-in it routes after: the user's details load here and the state says when the home may go on.
class HomeNotifier final : public Notifier<HomeState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeNotifier)

public:
    explicit HomeNotifier(Ref ref);
    ~HomeNotifier() override;

    // A token is cached: somebody is signed in (an empty token is an offline login).
    [[nodiscard]] bool isSignedIn() const;
    // The stored role is the emergency role and the stored offline login time lies on another local
    // calendar day than now; a stored time that cannot be read counts as expired.
    [[nodiscard]] bool offlineLoginExpired() const;
    // Resets the side panel's search condition for a logout, then ends the session.
    QCoro::Task<> forcedLogout();
    // The login screen is shown: the side panel's address and coordinate searches are forgotten.
    void clearSearches();
    // The map is shown for a cached session: the user's details are read, nobody waits for them.
    QCoro::Task<> loadUserDetail();
    // Another user signed in: whether the first-time setup is pending is read now, then the user's details;
    // the state is HomeLoadingUser meanwhile and HomeUserLoaded after. A sign-out meanwhile drops the run.
    QCoro::Task<> loadSignedInUser();
    // The session ended: the user becomes the empty one, a sign-in still loading is dropped and the state is
    // idle. True when the first-time setup was pending, whose cancel ends the session under its dialog.
    bool signedOut();

private:
    Ref _ref;
    // Counts the sign-ins and sign-outs, so that a load finishing late knows it was overtaken.
    quint64 _signIns = 0;
};

// Lives for the whole run.
inline constexpr NotifierProvider<HomeNotifier> homeNotifierProvider;

} // namespace hv
