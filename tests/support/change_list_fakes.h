/*
 * Building blocks for tests that feed a repository's change list to the code under test. A test
 * derives from one of the fakes, adds the change-list call, and hands the derived class to fakeOf,
 * which turns it into a provider override for the container. The two failure helpers build the
 * errors such a call can return, and the fakes' own methods use the first of them.
 */
#pragma once

#include <memory>

#include "model/repository/caution_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"

namespace hv::test {

// Overrides a repository provider with a fresh fake of the given class for each build.
template <class Fake, class P>
ProviderOverride fakeOf(const P &provider)
{
    // The explicit return type converts the shared pointer to the provider's own build result;
    // otherwise the lambda would return a pointer to Fake. Fake must be concrete and
    // default-constructible. The test gets no handle to the instance from here, and a rebuild
    // starts with a new one, so state kept in its members does not carry over.
    return provider.overrideWith([](Ref) -> typename P::Element::BuildResult { return std::make_shared<Fake>(); });
}

// A failure with no reply attached: the error is built from the kind alone, unlike httpFailure.
inline Failure transportFailure(TransportErrorKind kind)
{
    return Failure{std::make_shared<const TransportError>(kind)};
}

// A reply with an error status.
inline Failure httpFailure(int statusCode)
{
    // The status is not checked: httpFailure(404) gives a badResponse whose reply has status 404,
    // and httpFailure(200) would be a badResponse too. The reply's other fields keep their
    // defaults.
    return Failure{std::make_shared<const TransportError>(TransportErrorKind::badResponse,
                                                          TransportReply{.statusCode = statusCode})};
}

// Repositories of which a test serves only the change list, the one call a fill or an update makes; every
// other call fails.
class RendezvousPointChangeListFake : public RendezvousPointRepository
{
public:
    QCoro::Task<Result<ApiSearchRendezvousPoint>> searchRendezvousPoints(RendezvousPointSearch) override;
    QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>> addRendezvousPoint(AddModifyRendezvousPointEntity) override;
    QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
        modifyRendezvousPoint(AddModifyRendezvousPointEntity) override;
    QCoro::Task<Result<void>> deleteRendezvousPoint(qint64) override;
    QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>> bulkDeleteRendezvousPoints(QList<qint64>) override;
    QCoro::Task<Result<FileIds>> uploadFile(QString, int) override;
    QCoro::Task<Result<ApiUploadResultEntities>> fileBulkUpload(QString, QString) override;
    QCoro::Task<Result<void>> bulkUpload(QString, QList<UploadResultEntity>, QString) override;
};

class CautionChangeListFake : public CautionRepository
{
public:
    QCoro::Task<Result<std::shared_ptr<Caution>>> addCaution(AddModifyCautionEntity) override;
    QCoro::Task<Result<std::shared_ptr<Caution>>> modifyCaution(AddModifyCautionEntity) override;
    QCoro::Task<Result<void>> deleteCaution(qint64) override;
};

// The fetches fail as well, so code that reads the groups through this repository gets an error
// unless the derived class overrides them.
class LocationGroupChangeListFake : public LocationGroupRepository
{
public:
    QCoro::Task<Result<QList<std::shared_ptr<LocationGroup>>>> fetchLocationGroups() override;
    QCoro::Task<Result<std::shared_ptr<LocationGroup>>> fetchLocationGroup(qint64) override;
    QCoro::Task<Result<EditingLocationGroupEntity>> addLocationGroup(AddLocationGroupEntity) override;
    QCoro::Task<Result<EditingLocationGroupEntity>> modifyLocationGroup(EditingLocationGroupEntity) override;
    QCoro::Task<Result<void>> deleteLocationGroup(qint64) override;
};

class LocationChangeListFake : public LocationRepository
{
public:
    QCoro::Task<Result<QList<std::shared_ptr<Location>>>> fetchLocations() override;
    QCoro::Task<Result<std::shared_ptr<Location>>> fetchLocation(qint64) override;
    QCoro::Task<Result<std::shared_ptr<Location>>> addLocation(AddLocationEntity) override;
    QCoro::Task<Result<std::shared_ptr<Location>>> modifyLocation(ModifyLocationEntity) override;
    QCoro::Task<Result<void>> deleteLocation(qint64) override;
};

} // namespace hv::test
