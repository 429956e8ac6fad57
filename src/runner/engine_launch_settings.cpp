#include "engine_launch_settings.h"

#include <QDir>

EngineLaunchSettings EngineLaunchSettings::FromProgramFolder(const QString &programFolder,
                                                             std::vector<std::string> arguments)
{
    const QDir data(QDir(programFolder).absoluteFilePath(QStringLiteral("data")));
    return EngineLaunchSettings{
        .assetsPath = data.absoluteFilePath(QStringLiteral("assets")),
        .icuDataPath = data.absoluteFilePath(QStringLiteral("icudtl.dat")),
        .appLibraryPath = data.absoluteFilePath(QStringLiteral("app.so")),
        .entrypointArguments = std::move(arguments),
    };
}
