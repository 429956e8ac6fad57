#pragma once

#include <stdexcept>

#include <QString>

namespace hv {

class AssetError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The whole text of an application asset, by its path below the resource root (as
// "asset/json/control-zone-exceptions/RJTK.json"). Kept after the first read; safe on any thread. Throws
// AssetError when the program has no such asset.
[[nodiscard]] QString loadAsset(const QString &path);

} // namespace hv
