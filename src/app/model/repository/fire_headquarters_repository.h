/*
 * Declares two lookups that give the same kind of answer from different keys, with their
 * implementation and provider. A caller picks the method by the key it has, and both deliver a
 * FireHeadquarters inside a Result.
 */
#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/fire_headquarters_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// The names of the fire headquarters to choose from. Errors are written to the debug log before they are
// handed on.
class FireHeadquartersRepository
{
public:
    virtual ~FireHeadquartersRepository() = default;

    // The location is given by its numeric id, while the prefecture below is given by a code kept
    // as text, so leading zeros survive.
    virtual QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromLocation(qint64 locationId) = 0;
    virtual QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromPrefecture(QString prefectureCode) = 0;

protected:
    FireHeadquartersRepository() = default;
    Q_DISABLE_COPY_MOVE(FireHeadquartersRepository)
};

class FireHeadquartersRepositoryImpl final : public FireHeadquartersRepository
{
public:
    explicit FireHeadquartersRepositoryImpl(Ref ref);

    QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromLocation(qint64 locationId) override;
    QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromPrefecture(QString prefectureCode) override;

private:
    LazyDataSource<FireHeadquartersDataSource> _dataSource;
};

// Dependents receive the interface pointer, so another implementation could be supplied here
// without touching them.
inline constexpr Provider<std::shared_ptr<FireHeadquartersRepository>> fireHeadquartersRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<FireHeadquartersRepository> {
        return std::make_shared<FireHeadquartersRepositoryImpl>(ref);
    }};

} // namespace hv
