#pragma once

#include <QUrl>

namespace hv {

// Hands an address to the system's default handler (the browser for web pages).
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when no handler took the address; callers that only offer a link ignore it.
    virtual bool open(const QUrl &url) = 0;

protected:
    UrlOpener() = default;
    Q_DISABLE_COPY_MOVE(UrlOpener)
};

// The desktop's handler, through QDesktopServices.
class DesktopUrlOpener final : public UrlOpener
{
public:
    DesktopUrlOpener() = default;

    bool open(const QUrl &url) override;
};

} // namespace hv
