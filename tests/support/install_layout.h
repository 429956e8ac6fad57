#pragma once

#include <optional>

#include <QString>
#include <QTemporaryDir>

namespace hv::test {

// A temporary install folder: a copy of the program (never a link, which would resolve to the build tree)
// and, optionally, a module copied in as data/app.so.
class InstallLayout final
{
public:
    InstallLayout(const QString &programPath, const std::optional<QString> &appModulePath);

    bool isValid() const;
    QString folder() const;
    QString programPath() const;

    // Writes arbitrary bytes as data/app.so.
    bool writeAppModule(const QByteArray &bytes);

private:
    QTemporaryDir _dir;
    QString _program;
    bool _valid = false;
};

} // namespace hv::test
