#pragma once

#include <memory>

#include <QTest>

#include "common/util/enum_table.h"
#include "common/util/record.h"

// QTest prints the two sides of a failed QCOMPARE through an unqualified toString(value) returning char *, which
// argument-dependent lookup finds here for every record and table enumeration of hv. A test that includes this
// header calls the record text form as text_form::toString: the unqualified name now means both.
namespace hv {

template <Record R>
char *toString(const R &record)
{
    return QTest::toString(text_form::toString(record));
}

template <Record R>
char *toString(const std::shared_ptr<R> &record)
{
    return record ? QTest::toString(text_form::toString(*record)) : qstrdup("null");
}

template <TableEnum E>
char *toString(const E &value)
{
    if constexpr (NamedEnum<E>) {
        return QTest::toString(enumText(value));
    } else {
        const QStringView name = enumName(value);
        return name.isEmpty() ? QTest::toString(static_cast<long long>(value)) : QTest::toString(name.toString());
    }
}

} // namespace hv
