/*
 * Describes the test records to the object store and gives tests ways to look at records and to
 * work beside the store. Each schema function returns one static object, and openToyStore() passes
 * the addresses of all three to the store. rawExecute() goes around the store with its own SQLite
 * connection, while dump() joins the results of the text() overloads so that two toys can be
 * compared as strings.
 */
#include "support/toy_schema.h"

#include <stdexcept>

#include <sqlite3.h>

#include "model/entity/embedded_schemas.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;

namespace hv::test {

const Schema<Toy> &toySchema()
{
    // Built on the first call and kept until the program ends, so a pointer to it stays valid for
    // any store opened with it.
    static const Schema<Toy> schema = SchemaBuilder<Toy>::collection(u"Toy"_s, schemaIdentifier(u"Toy"))
                                          .idField(&Toy::toyId, IdField::ReadBackAndAttach)
                                          .property(u"active"_s, &Toy::active)
                                          .property(u"checked"_s, &Toy::checked)
                                          .property(u"count"_s, &Toy::count)
                                          .property(u"files"_s, &Toy::files, fileDetailSchema())
                                          .computed(u"hasLabel"_s, [](const Toy &toy) { return toy.label.has_value(); })
                                          .property(u"label"_s, &Toy::label)
                                          .property(u"latitude"_s, &Toy::latitude)
                                          .property(u"name"_s, &Toy::name)
                                          .property(u"position"_s, &Toy::position, degMinSecSchema())
                                          .property(u"ratio"_s, &Toy::ratio)
                                          .property(u"registeredAt"_s, &Toy::registeredAt)
                                          .property(u"status"_s, &Toy::status)
                                          .property(u"updatedAt"_s, &Toy::updatedAt)
                                          .index(u"name"_s, schemaIdentifier(u"name"))
                                          .build();
    return schema;
}

const Schema<Toy> &codedToySchema()
{
    static const Schema<Toy> schema = SchemaBuilder<Toy>::collection(u"CodedToy"_s, schemaIdentifier(u"CodedToy"))
                                          .idFromCode([](const Toy &toy) {
                                              // The name must be a whole decimal number that fits
                                              // 64 bits: "42" gives the id 42, while "abc" and an
                                              // empty name throw. Without the check both would
                                              // become id 0.
                                              bool ok = false;
                                              const qint64 id = toy.name.toLongLong(&ok);
                                              if (!ok) {
                                                  throw std::invalid_argument("not a code");
                                              }
                                              return id;
                                          })
                                          .property(u"name"_s, &Toy::name)
                                          .build();
    return schema;
}

const Schema<Memo> &memoSchema()
{
    static const Schema<Memo> schema = SchemaBuilder<Memo>::collection(u"Memo"_s, schemaIdentifier(u"Memo"))
                                           .idFromCode([](const Memo &memo) { return memo.memoId; })
                                           .property(u"marks"_s, &Memo::marks, degMinSecSchema())
                                           .property(u"memoId"_s, &Memo::memoId)
                                           .property(u"text"_s, &Memo::text)
                                           .build();
    return schema;
}

std::shared_ptr<ObjectStore> openToyStore(const QString &directory, qint64 maxSizeMiB)
{
    return awaitTask(
        ObjectStore::open(u"toys"_s, directory, maxSizeMiB, {&toySchema(), &codedToySchema(), &memoSchema()}));
}

void rawExecute(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here; it does not make a new, empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        qFatal("cannot open %s", qPrintable(path));
    }
    // The store may hold a lock on the same file, so a statement waits up to five seconds for it
    // before it fails as busy.
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        qFatal("%s failed: %s", sql.constData(), error);
    }
    sqlite3_close(db);
}

std::shared_ptr<Toy> makeToy(QString name, std::optional<qint64> status)
{
    // Fields not named here keep their defaults from the struct: no id, a count of 0, an invalid
    // registeredAt.
    return std::make_shared<Toy>(Toy{.name = std::move(name), .status = status});
}

namespace {

// Declared ahead so that the overloads below can pass it an optional; its body has to come after
// them.
template <class T>
QString text(const std::optional<T> &value);

QString text(const QString &value)
{
    // The quotes tell an empty string ("") from a missing one (null), and the text "null" from
    // both.
    return u'"' + value + u'"';
}

QString text(qint64 value)
{
    return QString::number(value);
}

QString text(double value)
{
    // Seventeen significant digits are enough to tell any two different doubles apart; 0.1 becomes
    // 0.10000000000000001.
    return QString::number(value, 'g', 17);
}

QString text(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

QString text(const QDateTime &value)
{
    if (!value.isValid()) {
        return u"invalid"_s;
    }
    // One second after the epoch in UTC gives "1000U", and the same instant in local time "1000L".
    // Every kind of time other than local shows as U.
    return QString::number(value.toMSecsSinceEpoch()) + (value.timeSpec() == Qt::LocalTime ? u"L"_s : u"U"_s);
}

QString text(const DegMinSec &value)
{
    return u'(' + text(value.degree) + u' ' + text(value.minute) + u' ' + text(value.second) + u')';
}

QString text(const std::shared_ptr<FileDetail> &file)
{
    // A null entry in a list reads "nullptr", which keeps it apart from the "null" of an empty
    // optional.
    if (!file) {
        return u"nullptr"_s;
    }
    return u'{' + text(file->fileId) + u' ' + text(file->url) + u' ' + text(file->fileName) + u'}';
}

QString text(const ConstList<std::shared_ptr<FileDetail>> &files)
{
    QStringList parts;
    for (const auto &file : files) {
        parts.append(text(file));
    }
    // An empty list gives "[]", while a missing one gives "null" through the optional overload.
    return u'[' + parts.join(u", ") + u']';
}

// Defined last because the call inside finds overloads for built-in types such as qint64, double
// and bool only if they are declared above it.
template <class T>
QString text(const std::optional<T> &value)
{
    return value ? text(*value) : u"null"_s;
}

} // namespace

QString dump(const Toy &toy)
{
    // makeToy("a", 2) gives `toyId=null | active=false | checked=null | count=0`, and further on
    // `name="a"` and `status=2`. A new field of Toy must be added here too, or a difference in it
    // would not show.
    return QStringList{u"toyId="_s + text(toy.toyId),
                       u"active="_s + text(toy.active),
                       u"checked="_s + text(toy.checked),
                       u"count="_s + text(toy.count),
                       u"files="_s + text(toy.files),
                       u"label="_s + text(toy.label),
                       u"latitude="_s + text(toy.latitude),
                       u"name="_s + text(toy.name),
                       u"position="_s + text(toy.position),
                       u"ratio="_s + text(toy.ratio),
                       u"registeredAt="_s + text(toy.registeredAt),
                       u"status="_s + text(toy.status),
                       u"updatedAt="_s + text(toy.updatedAt)}
        .join(u" | ");
}

} // namespace hv::test
