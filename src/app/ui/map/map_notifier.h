#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "common/constant/user_role.h"
#include "state/provider.h"

namespace hv {

// The map screen's access to the session and the preferences.
class MapNotifier final
{
public:
    explicit MapNotifier(Ref ref);
    Q_DISABLE_COPY_MOVE(MapNotifier)
    ~MapNotifier();

    // Ends the session when the local database has never been filled ("did_setup_local_db" is not true),
    // since nothing could be shown offline; otherwise does nothing.
    QCoro::Task<> logoutUnlessLocalDbFilled();
    // The role stored at sign-in ("role"); general when none is stored.
    [[nodiscard]] UserRole storedRole() const;

private:
    Ref _ref;
};

namespace map_detail {
[[nodiscard]] std::shared_ptr<MapNotifier> makeMapNotifier(Ref ref);
} // namespace map_detail

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<MapNotifier>> mapNotifierProvider{&map_detail::makeMapNotifier};

} // namespace hv
