/*
 * Opens the store on construction and waits for it; the destructor closes it before the member
 * _dir removes the folder.
 */
#include "support/temporary_store.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace hv::test {

TemporaryStore::TemporaryStore(QList<const SchemaBase *> schemas)
{
    if (!_dir.isValid()) {
        qFatal("no temporary folder for the store");
    }
    _store = awaitTask(ObjectStore::open(u"default"_s, _dir.path(), 64, std::move(schemas)));
}

TemporaryStore::~TemporaryStore()
{
    // An exception leaving a destructor would end the program, so it is logged.
    try {
        awaitTask(_store->close());
    } catch (const std::exception &error) {
        qWarning("closing the store failed: %s", error.what());
    }
}

} // namespace hv::test
