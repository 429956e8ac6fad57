/*
 * Declares the server calls for flight memos as an abstract class, the class that implements them,
 * and the provider that joins the two. Code that reads the provider sees the abstract type only;
 * it awaits a call and gets a Result. The implementation keeps a lazily resolved data source, so
 * building the repository does not yet read the data source's provider.
 */
#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/flight_memo_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// The session a call goes out under: the token of the session that asked for it, or, when absent, the session
// in force as the call leaves.
using SessionBearer = std::optional<QString>;

// Server access for flight memos.
class FlightMemoRepository
{
public:
    virtual ~FlightMemoRepository() = default;

    // Default arguments follow the static type of the call, not the override, so the
    // implementation repeats the same defaults; change both together.
    virtual QCoro::Task<Result<ApiFlightMemosDiff>> fetchFlightMemosDiff(std::optional<QString> updatedAt,
                                                                         SessionBearer bearer = {}) = 0;
    virtual QCoro::Task<Result<FlightMemo>> addFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) = 0;
    virtual QCoro::Task<Result<FlightMemo>> modifyFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) = 0;
    // Takes no bearer, unlike the other calls, so a caller cannot tie a deletion to a particular
    // session here.
    virtual QCoro::Task<Result<void>> deleteFlightMemos(QList<qint64> flightMemoIds) = 0;

protected:
    // Spelled out because the deleted copy constructor below suppresses the implicit one.
    FlightMemoRepository() = default;
    Q_DISABLE_COPY_MOVE(FlightMemoRepository)
};

class FlightMemoRepositoryImpl final : public FlightMemoRepository
{
public:
    explicit FlightMemoRepositoryImpl(Ref ref);

    QCoro::Task<Result<ApiFlightMemosDiff>> fetchFlightMemosDiff(std::optional<QString> updatedAt,
                                                                 SessionBearer bearer = {}) override;
    QCoro::Task<Result<FlightMemo>> addFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) override;
    QCoro::Task<Result<FlightMemo>> modifyFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) override;
    QCoro::Task<Result<void>> deleteFlightMemos(QList<qint64> flightMemoIds) override;

private:
    LazyDataSource<FlightMemoDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<FlightMemoRepository>> flightMemoRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<FlightMemoRepository> { return std::make_shared<FlightMemoRepositoryImpl>(ref); }};

} // namespace hv
