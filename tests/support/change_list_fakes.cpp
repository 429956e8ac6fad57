/*
 * Gives the change-list fakes their failing bodies. Each method is a coroutine that ignores its
 * unnamed arguments, keeps no state and ends at once with a transportFailure of kind other, so
 * nothing is sent and nothing is thrown. QCoro tasks start eagerly and no body here suspends, so
 * the result is ready before the caller awaits it. The change-list call itself has no body here; a
 * test's derived class supplies it.
 */
#include "support/change_list_fakes.h"

// The fakes' coroutines compile once here rather than in every test that includes the header.

namespace hv::test {

QCoro::Task<Result<ApiSearchRendezvousPoint>>
RendezvousPointChangeListFake::searchRendezvousPoints(RendezvousPointSearch)
{
    // The co_return makes this a coroutine and turns the Failure into the Result the caller
    // awaits. A plain return would not compile once the body is a coroutine.
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
RendezvousPointChangeListFake::addRendezvousPoint(AddModifyRendezvousPointEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<RendezvousPoint>>>
RendezvousPointChangeListFake::modifyRendezvousPoint(AddModifyRendezvousPointEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<void>> RendezvousPointChangeListFake::deleteRendezvousPoint(qint64)
{
    co_return transportFailure(TransportErrorKind::other);
}

// The call fails as a whole, with no result per id, and an empty list fails like a full one.
QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>>
RendezvousPointChangeListFake::bulkDeleteRendezvousPoints(QList<qint64>)
{
    co_return transportFailure(TransportErrorKind::other);
}

// Neither argument is read, so no file has to exist for this failure.
QCoro::Task<Result<FileIds>> RendezvousPointChangeListFake::uploadFile(QString, int)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<ApiUploadResultEntities>> RendezvousPointChangeListFake::fileBulkUpload(QString, QString)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<void>> RendezvousPointChangeListFake::bulkUpload(QString, QList<UploadResultEntity>, QString)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<Caution>>> CautionChangeListFake::addCaution(AddModifyCautionEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<Caution>>> CautionChangeListFake::modifyCaution(AddModifyCautionEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<void>> CautionChangeListFake::deleteCaution(qint64)
{
    co_return transportFailure(TransportErrorKind::other);
}

// This is a failure and not an empty list, so a caller can tell it from a success that found no
// groups.
QCoro::Task<Result<QList<std::shared_ptr<LocationGroup>>>> LocationGroupChangeListFake::fetchLocationGroups()
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<LocationGroup>>> LocationGroupChangeListFake::fetchLocationGroup(qint64)
{
    co_return transportFailure(TransportErrorKind::other);
}

// Adding and modifying a group both yield the editing entity, not a shared LocationGroup as the
// fetch does; a derived fake that overrides them must keep that exact type.
QCoro::Task<Result<EditingLocationGroupEntity>> LocationGroupChangeListFake::addLocationGroup(AddLocationGroupEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<EditingLocationGroupEntity>>
LocationGroupChangeListFake::modifyLocationGroup(EditingLocationGroupEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<void>> LocationGroupChangeListFake::deleteLocationGroup(qint64)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<QList<std::shared_ptr<Location>>>> LocationChangeListFake::fetchLocations()
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<Location>>> LocationChangeListFake::fetchLocation(qint64)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<Location>>> LocationChangeListFake::addLocation(AddLocationEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

QCoro::Task<Result<std::shared_ptr<Location>>> LocationChangeListFake::modifyLocation(ModifyLocationEntity)
{
    co_return transportFailure(TransportErrorKind::other);
}

// With no state kept, deleting the same id twice fails the same way both times.
QCoro::Task<Result<void>> LocationChangeListFake::deleteLocation(qint64)
{
    co_return transportFailure(TransportErrorKind::other);
}

} // namespace hv::test
