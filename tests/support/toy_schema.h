#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "common/util/const_list.h"
#include "model/entity/deg_min_sec.h"
#include "model/entity/file_detail.h"
#include "platform/object_store/object_store.h"

namespace hv::test {

// A plain record with one property of every stored type.
struct Toy final {
    std::optional<qint64> toyId{};
    bool active{};
    std::optional<bool> checked{};
    qint64 count{};
    std::optional<ConstList<std::shared_ptr<FileDetail>>> files{};
    std::optional<QString> label{};
    std::optional<double> latitude{};
    QString name{};
    std::optional<DegMinSec> position{};
    double ratio{};
    QDateTime registeredAt{};
    std::optional<qint64> status{};
    std::optional<QDateTime> updatedAt{};

    static constexpr RecordKind kind = RecordKind::plain;
};

// A value record (compared by value) whose id comes from its code.
struct Memo final {
    qint64 memoId{};
    QString text{};
    QList<DegMinSec> marks{};

    static constexpr RecordKind kind = RecordKind::value;
    friend bool operator==(const Memo &, const Memo &) = default;
};

// "Toy": the id field `toyId` (read back, attached), an index on `name`, a computed `hasLabel`.
const Schema<Toy> &toySchema();
// "CodedToy": the same record with its id from `name` read as a number; other names throw.
const Schema<Toy> &codedToySchema();
// "Memo": the id from `memoId`, which is also stored.
const Schema<Memo> &memoSchema();

// Opens "toys.sqlite" in the directory with the three schemas above.
std::shared_ptr<ObjectStore> openToyStore(const QString &directory, qint64 maxSizeMiB = 64);
// Runs SQL on a connection of its own, beside the store, to arrange what the store cannot write.
void rawExecute(const QString &path, const QByteArray &sql);

std::shared_ptr<Toy> makeToy(QString name, std::optional<qint64> status = std::nullopt);

// Every field of a toy in one line, so that a comparison shows what differs. Date-times show their
// instant and their kind of time (local or UTC).
QString dump(const Toy &toy);

} // namespace hv::test
