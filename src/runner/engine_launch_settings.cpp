/*
 * Builds the engine's start settings from the program's folder by joining names only; nothing here
 * checks that the files exist.
 */
#include "engine_launch_settings.h"

#include <QDir>

using namespace Qt::StringLiterals;

EngineLaunchSettings EngineLaunchSettings::FromProgramFolder(const QString &programFolder,
                                                             std::vector<std::string> arguments)
{
    // For the folder /opt/app the module path becomes /opt/app/data/app.so.
    const QDir data(QDir(programFolder).absoluteFilePath(u"data"_s));
    return EngineLaunchSettings{
        .assetsPath = data.absoluteFilePath(u"assets"_s),
        .icuDataPath = data.absoluteFilePath(u"icudtl.dat"_s),
        .appLibraryPath = data.absoluteFilePath(u"app.so"_s),
        .entrypointArguments = std::move(arguments),
    };
}
