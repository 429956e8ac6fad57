#pragma once

#include <variant>

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

// Deletes one caution on the server. The state is done (data), loading while the request runs, or the
// failure; it starts as done.
class DeleteCautionNotifier final : public RequestNotifier<std::monostate>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteCautionNotifier)

public:
    explicit DeleteCautionNotifier(Ref ref);
    ~DeleteCautionNotifier() override;

    QCoro::Task<> deleteCaution(qint64 cautionId);

private:
    Ref _ref;
};

// Lives while the deletion dialog shows.
inline constexpr NotifierProvider<DeleteCautionNotifier> deleteCautionProvider{ProviderLifetime::autoDispose};

} // namespace hv
