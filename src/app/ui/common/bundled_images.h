#pragma once

#include <QImage>
#include <QStringView>

#include <qcoro/qcorotask.h>

namespace hv {

// The images bundled as resources, decoded once and kept for the program's life. Used from the GUI thread.
class BundledImages final
{
public:
    BundledImages() = delete;

    // The image at `resource` (a path under ":/"); decoded now unless it was preloaded. Null when it cannot be read.
    static QImage image(QStringView resource);
    // Decodes the image off the GUI thread and keeps it, so that a first screen shows it without the wait.
    static QCoro::Task<> preload(QStringView resource);
};

} // namespace hv
