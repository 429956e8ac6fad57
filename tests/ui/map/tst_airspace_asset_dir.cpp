#include <QList>
#include <QPointF>
#include <QTest>

#include "common/util/load_asset.h"
#include "ui/map/airspace/airspace_zones.h"

using hv::AirspaceCircle;
using hv::AirspacePolygon;
using hv::AirspaceZones;

class TestAirspaceAssetDir final : public QObject
{
    Q_OBJECT

private slots:
    // The build embedded a folder of three files: their zones are read under the asset paths, and the
    // files it lacks add nothing.
    void readsTheFolderTheBuildEmbedded()
    {
        const AirspaceZones zones = AirspaceZones::read(&hv::loadAsset);
        QCOMPARE(zones.controlZoneCircles, QList<AirspaceCircle>{{QPointF(135.5, 34.5)}});
        const QList<QPointF> outline{{135.1, 34.1}, {135.2, 34.1}, {135.15, 34.2}};
        QCOMPARE(zones.controlZonePolygons, QList<AirspacePolygon>{{outline}});
        QCOMPARE(zones.informationZoneCircles, QList<AirspaceCircle>{{QPointF(135.7, 34.7)}});
        QVERIFY(zones.informationZonePolygons.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAirspaceAssetDir)
#include "tst_airspace_asset_dir.moc"
