// Prepares the development server's land data: reads a GeoJSON file of land polygons and writes the rings
// that meet the land box, cut to it, in the prepared format (land_rings.h). Reading a large GeoJSON file takes
// seconds and memory of about ten times its size, which is why the server reads only the prepared file.
#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "land_rings.h"

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: coastline_converter INPUT.geojson OUTPUT\n");
        return 2;
    }
    QFile input(arguments.at(1));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "coastline_converter: cannot read %s: %s\n", qUtf8Printable(arguments.at(1)),
                     qUtf8Printable(input.errorString()));
        return 1;
    }
    QString error;
    const std::optional<QList<hv::dev::LandRing>> rings =
        hv::dev::landRingsFromGeoJson(input.readAll(), hv::dev::kLandBox, &error);
    if (!rings) {
        std::fprintf(stderr, "coastline_converter: %s: %s\n", qUtf8Printable(arguments.at(1)), qUtf8Printable(error));
        return 1;
    }
    QSaveFile output(arguments.at(2));
    if (!output.open(QIODevice::WriteOnly) || output.write(hv::dev::encodeLandRings(*rings)) < 0 || !output.commit()) {
        std::fprintf(stderr, "coastline_converter: cannot write %s: %s\n", qUtf8Printable(arguments.at(2)),
                     qUtf8Printable(output.errorString()));
        return 1;
    }
    qsizetype points = 0;
    for (const hv::dev::LandRing &ring : *rings) {
        points += ring.size();
    }
    std::printf("coastline_converter: %lld rings, %lld points\n", static_cast<long long>(rings->size()),
                static_cast<long long>(points));
    return 0;
}
