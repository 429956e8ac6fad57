/*
 * Request bodies that are read and skipped forward but refuse to go back: each read advances the
 * position, and a seek behind it fails, for bytes in memory and for a file alike.
 */
#include "platform/http/send_once_body.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hv {

SendOnceBody::SendOnceBody(QByteArray bytes, QObject *parent) : QIODevice(parent), _bytes(std::move(bytes))
{
    // Unbuffered, as QBuffer is: every read comes from the bytes at the offset.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

SendOnceBody::~SendOnceBody() = default;

bool SendOnceBody::seek(qint64 pos)
{
    // With 10 bytes and offset 4, positions 4 to 10 pass, while 3 and 11 fail before the base
    // class moves its own position.
    if (pos < _offset || pos > size() || !QIODevice::seek(pos)) {
        return false;
    }
    _offset = pos;
    return true;
}

qint64 SendOnceBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::clamp<qint64>(size() - _offset, 0, maxSize);
    if (count > 0) {
        std::memcpy(data, _bytes.constData() + _offset, static_cast<size_t>(count));
        _offset += count;
    }
    return count;
}

SendOnceFile::SendOnceFile(const QString &path, QObject *parent) : QFile(path, parent) {}

SendOnceFile::~SendOnceFile() = default;

bool SendOnceFile::seek(qint64 pos)
{
    return pos >= QFile::pos() && QFile::seek(pos);
}

} // namespace hv
