#pragma once

#include <QStringView>

namespace hv {

struct FilePickerUtil final {
    FilePickerUtil() = delete;

    // The text after the last "." of a chosen photo's name; only these four spellings pass.
    static bool isValidImageFileExtension(QStringView extension)
    {
        return extension == u"jpg" || extension == u"jpeg" || extension == u"JPG" || extension == u"JPEG";
    }
};

} // namespace hv
