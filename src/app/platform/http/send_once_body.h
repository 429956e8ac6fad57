#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

namespace hv {

// Request bodies that go out once. A request that is not idempotent goes out on a connection of its own that never
// sends it again (WriteConnectionManager); its body still refuses to be rewound, so nothing on its way can send it
// twice. Qt's HTTP/1 channel, which carries any other request with a body, sends a request again on a new connection
// when its connection closes after the request went out and before any reply came, rewinding the body for it; with
// one of these it gives the request up with ContentReSendError, and the exchange fails as a dropped connection.
//
// Both are random-access devices of a known size, so the network manager streams them as they are instead of
// buffering them into a copy it could rewind. Reading forward and seeking forward work as usual.

// Bytes in memory; an empty one gives a request without a body (a DELETE) the same guard.
class SendOnceBody final : public QIODevice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendOnceBody)

public:
    // Opened for reading.
    explicit SendOnceBody(QByteArray bytes, QObject *parent = nullptr);
    ~SendOnceBody() override;

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return _bytes.size(); }
    bool seek(qint64 pos) override;
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _bytes;
    qint64 _offset = 0;
};

// A file streamed from disk, for the file parts of a multipart form: the form as a whole refuses to rewind
// when one of its parts does.
class SendOnceFile final : public QFile
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendOnceFile)

public:
    SendOnceFile(const QString &path, QObject *parent);
    ~SendOnceFile() override;

    bool seek(qint64 pos) override;
    bool reset() override { return false; }
};

} // namespace hv
