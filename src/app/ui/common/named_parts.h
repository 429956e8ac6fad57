#pragma once

#include <optional>

#include <QRect>
#include <QString>

namespace hv {

// A widget that paints parts a user clicks (a list's row buttons) without a widget for each tells where a part
// of a given name lies, so the test mode can find it as it finds a widget by its objectName.
class NamedParts
{
public:
    virtual ~NamedParts() = default;

    // The part's shown rectangle in screen coordinates; nothing when no shown part has that name.
    [[nodiscard]] virtual std::optional<QRect> namedPartOnScreen(const QString &name) const = 0;
};

} // namespace hv
