#pragma once

#include <QList>
#include <QUrl>

#include "platform/url_opener.h"

namespace hv::test {

// Records every address it is asked to open and answers with `accepts`.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return accepts;
    }

    QList<QUrl> opened;
    bool accepts = true;
};

} // namespace hv::test
