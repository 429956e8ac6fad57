#pragma once

#include <QString>

namespace hv {

struct RendezvousPointTexts final {
    RendezvousPointTexts() = delete;

    // The major code, `blanks` blanks, the sub code and `trailing` blanks; a missing part is empty.
    static QString managementCode(const struct RendezvousPoint &point, int blanks, int trailing = 0);
    // "有効", "一時停止", or "無効" (also when missing).
    static QString status(const struct RendezvousPoint &point);
};

} // namespace hv
