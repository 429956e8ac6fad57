#pragma once

#include <string>
#include <vector>

#include <QString>

// What the engine is started with, built from the install layout: a folder "data" beside the program.
struct EngineLaunchSettings {
    QString assetsPath;
    QString icuDataPath;
    QString appLibraryPath;
    std::vector<std::string> entrypointArguments;

    // Paths are resolved against the program's folder, never the working directory.
    static EngineLaunchSettings FromProgramFolder(const QString &programFolder, std::vector<std::string> arguments);
};
