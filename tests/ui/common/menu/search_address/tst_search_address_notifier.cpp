#include <memory>
#include <optional>

#include <QTest>

#include "search_address_fixture.h"
#include "support/printable.h"
#include "ui/common/menu/search_address/search_address_notifier.h"

using namespace Qt::StringLiterals;
using hv::AddressLayer;
using hv::AddressRow;
using Fixture = hv::test::SearchAddressFixture;

namespace {

std::shared_ptr<hv::City> city(QString code, std::optional<QString> ruby, QString name = {})
{
    return std::make_shared<hv::City>(
        hv::City{code, code.left(2), name.isEmpty() ? code : name, std::move(ruby), 35.0, 139.0});
}

std::shared_ptr<hv::Town1> town1(QString code, QString name, QString ruby)
{
    return std::make_shared<hv::Town1>(hv::Town1{code, code.left(5), std::move(name), std::move(ruby)});
}

std::shared_ptr<hv::Town2> town2(QString code, std::optional<QString> name, std::optional<QString> ruby)
{
    return std::make_shared<hv::Town2>(hv::Town2{code, code.left(8), std::move(name), std::move(ruby)});
}

// "label|name" per row.
QStringList shown(const hv::AddressList &list)
{
    QStringList rows;
    for (const AddressRow &row : list.rows) {
        rows << row.label + u'|' + row.name;
    }
    return rows;
}

// Offset per head, in rows; heads without rows left out: "あ0 か2".
QString offsets(const hv::AddressIndexOffsets &offsets)
{
    QStringList heads;
    for (std::size_t head = 0; head < offsets.size(); ++head) {
        if (offsets[head] != -1) {
            heads << hv::kAddressIndexHeads[head].toString() + QString::number(offsets[head] / hv::kAddressRowHeight);
        }
    }
    return heads.join(u' ');
}

} // namespace

class TestSearchAddressNotifier : public QObject
{
    Q_OBJECT

private slots:
    void indexHead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("head");
        QTest::newRow("digit one") << u"１"_s << u"１"_s;
        QTest::newRow("other digit") << u"２"_s << u"わ"_s;
        QTest::newRow("vowel") << u"い"_s << u"あ"_s;
        QTest::newRow("voiced") << u"が"_s << u"か"_s;
        QTest::newRow("half-voiced") << u"ぽ"_s << u"は"_s;
        QTest::newRow("ん") << u"ん"_s << u"わ"_s;
        QTest::newRow("small kana") << u"っ"_s << u"わ"_s;
        QTest::newRow("ゔ") << u"ゔ"_s << u"わ"_s;
        QTest::newRow("katakana") << u"ア"_s << u"わ"_s;
        QTest::newRow("kanji") << u"本"_s << u"わ"_s;
        QTest::newRow("city code") << u"13201"_s << u"わ"_s;
        QTest::newRow("empty") << QString() << u"わ"_s;
    }
    void indexHead()
    {
        QFETCH(QString, key);
        QFETCH(QString, head);
        QCOMPARE(hv::kAddressIndexHeads[std::size_t(hv::addressIndexHeadOf(key))].toString(), head);
    }

    // Sorted by the first character then the ruby, grouped by the first character, a ruby-less city first
    // under its code; the offsets point at each head's first group.
    void cityList()
    {
        const hv::AddressList list = hv::buildCityList(
            {city(u"13104"_s, u"みなと"_s, u"港区"_s), city(u"13102"_s, u"ちゅうおう"_s, u"中央区"_s),
             city(u"13201"_s, u"がくえん"_s, u"学園市"_s), city(u"13203"_s, u"いずみ"_s, u"泉市"_s),
             city(u"13204"_s, u"あおば"_s, u"青葉市"_s), city(u"13205"_s, std::nullopt, u"無名市"_s),
             city(u"13206"_s, u"あさひ"_s, u"旭市"_s), city(u"13207"_s, u"カタカナ"_s, u"片仮名市"_s)});
        QCOMPARE(shown(list), QStringList({u"13205|無名市"_s, u"あ|青葉市"_s, u"|旭市"_s, u"い|泉市"_s, u"が|学園市"_s,
                                           u"ち|中央区"_s, u"み|港区"_s, u"カ|片仮名市"_s}));
        QCOMPARE(offsets(list.indexOffsets), u"あ1 か4 た5 ま6 わ0"_s);
        // Only hiragana rubies are shown.
        QCOMPARE(list.rows.at(1).ruby, u"あおば"_s);
        QCOMPARE(list.rows.at(7).ruby, QString());
        QCOMPARE(list.town2Skip, std::optional<hv::Town2Skip>());
    }

    // Within a group a name comes once, the first in ruby order; an empty ruby is its own unlabelled group
    // that still points "わ" at it; a character with a combining sound mark is one group key (folded to "わ").
    void town1List()
    {
        const hv::AddressList list = hv::buildTown1List(
            {town1(u"13201002"_s, u"本町"_s, u"ほんまち"_s), town1(u"13201001"_s, u"本町"_s, u"ほんちょう"_s),
             town1(u"13201003"_s, u"北町"_s, u"ほくまち"_s), town1(u"13201004"_s, u"（大字なし）"_s, {}),
             town1(u"13201005"_s, u"学校"_s, u"か\u3099っこう"_s)});
        QCOMPARE(shown(list), QStringList({u"|（大字なし）"_s, u"か\u3099|学校"_s, u"ほ|北町"_s, u"|本町"_s}));
        QCOMPARE(list.rows.at(3).code, u"13201001"_s);
        QCOMPARE(offsets(list.indexOffsets), u"は2 わ0"_s);
    }

    // By code; the digit-led rubies form one unlabelled "１" group, a ruby-less town2 no index entry, and the
    // rows of one key come together although their codes are apart.
    void town2List()
    {
        const hv::AddressList list = hv::buildTown2List(
            {town2(u"13201001005"_s, u"東"_s, u"ひがし"_s), town2(u"13201001001"_s, u"１丁目"_s, u"１ちょうめ"_s),
             town2(u"13201001002"_s, u"２丁目"_s, u"２ちょうめ"_s), town2(u"13201001003"_s, u"西"_s, u"にし"_s),
             town2(u"13201001004"_s, u"無"_s, std::nullopt), town2(u"13201001006"_s, u"１丁目"_s, u"１ちょうめ"_s),
             town2(u"13201001007"_s, u"日"_s, u"ひ"_s)});
        QCOMPARE(shown(list), QStringList({u"|１丁目"_s, u"|２丁目"_s, u"に|西"_s, u"|無"_s, u"ひ|東"_s, u"|日"_s}));
        QCOMPARE(offsets(list.indexOffsets), u"１0 な2 は4"_s);
        QCOMPARE(list.town2Skip, std::optional<hv::Town2Skip>());
    }

    // Only a lone nameless town2 is passed over; its point counts only when valid.
    void town2Skip()
    {
        QCOMPARE(hv::buildTown2List({town2(u"13201002001"_s, std::nullopt, std::nullopt)}).town2Skip,
                 std::optional(hv::Town2Skip{u"13201002001"_s, std::nullopt, std::nullopt, false}));
        QCOMPARE(hv::buildTown2List({town2(u"13201002001"_s, u"本町"_s, std::nullopt)}).town2Skip,
                 std::optional<hv::Town2Skip>());
        QCOMPARE(
            hv::buildTown2List({town2(u"1"_s, std::nullopt, std::nullopt), town2(u"2"_s, std::nullopt, std::nullopt)})
                .town2Skip,
            std::nullopt);
    }

    void blockList()
    {
        auto block = [](QString code, QString name) {
            return std::make_shared<hv::Block1Part>(hv::Block1Part{code, code.left(11), std::move(name)});
        };
        const hv::AddressList list = hv::buildBlock1List(
            {block(u"1320100100100010"_s, u"10番"_s), block(u"1320100100100002"_s, u"2番"_s)}, u"2番"_s);
        QCOMPARE(shown(list), QStringList({u"|2番"_s, u"|10番"_s}));
        QCOMPARE(list.rows.at(0).selected, true);
        QCOMPARE(list.rows.at(1).selected, false);
        QCOMPARE(list.indexOffsets, hv::kNoAddressIndex);
    }

    // Down to a block and three steps back: the map returns to the town1, then the city, then stays.
    void walkDownAndBack()
    {
        Fixture fixture;
        hv::SearchAddressNotifier &notifier = fixture.notifier();
        notifier.applyDefaultPrefecture();
        QCOMPARE(fixture.names(), QStringList({u"立川市"_s, u"八王子市"_s}));
        fixture.tap(u"八王子市"_s);
        QCOMPARE(fixture.mapCentre(), Fixture::kCity);
        QCOMPARE(fixture.layer(), AddressLayer::town1);
        fixture.tap(u"本町"_s);
        fixture.tap(u"本町1丁目"_s);
        QCOMPARE(fixture.layer(), AddressLayer::blocks);
        QCOMPARE(fixture.names(), QStringList({u"1番"_s, u"2番"_s}));
        fixture.tap(u"1番"_s);
        QCOMPARE(fixture.layer(), AddressLayer::blocks);
        QCOMPARE(fixture.searched(), std::optional(Fixture::kBlock));
        QCOMPARE(fixture.fullName(), u"東京都八王子市本町本町1丁目1番"_s);
        QCOMPARE(fixture.listing().list.rows.at(0).selected, true);
        const int pins = fixture.pinWrites;

        notifier.back();
        QCOMPARE(fixture.layer(), AddressLayer::town2);
        QCOMPARE(fixture.mapCentre(), Fixture::kTown1);
        QCOMPARE(fixture.fullName(), u"東京都八王子市本町"_s);
        QCOMPARE(fixture.pinWrites, pins + 1);
        notifier.back();
        QCOMPARE(fixture.mapCentre(), Fixture::kCity);
        QCOMPARE(fixture.fullName(), u"東京都八王子市"_s);
        notifier.back();
        QCOMPARE(fixture.layer(), AddressLayer::cities);
        QCOMPARE(fixture.mapCentre(), Fixture::kCity);
        QCOMPARE(fixture.searched(), std::optional(Fixture::kCity));
        QCOMPARE(fixture.fullName(), u"東京都"_s);
        QCOMPARE(fixture.container->read(hv::searchAddressNotifierProvider).latLonHistories.size(), 0);
    }

    // A row without a point moves the layer on but leaves the map and the history.
    void rowWithoutPoint()
    {
        Fixture fixture;
        fixture.notifier().applyDefaultPrefecture();
        fixture.tap(u"立川市"_s);
        QCOMPARE(fixture.layer(), AddressLayer::town1);
        QCOMPARE(fixture.mapCentre(), Fixture::kMapStart);
        QCOMPARE(fixture.searched(), std::optional<Fixture::Point>());
        QCOMPARE(fixture.container->read(hv::searchAddressNotifierProvider).latLonHistories.size(), 0);
        QCOMPARE(fixture.fullName(), u"東京都立川市"_s);
    }

    // A lone nameless town2 leads from its town1 straight to the blocks, and back to the town1 list.
    void town2SkipWalk_data()
    {
        QTest::addColumn<QString>("town1");
        QTest::addColumn<bool>("moves");
        QTest::newRow("with point") << u"（大字なし）"_s << true;
        QTest::newRow("without point") << u"元町"_s << false;
    }
    void town2SkipWalk()
    {
        QFETCH(QString, town1);
        QFETCH(bool, moves);
        Fixture fixture;
        fixture.notifier().applyDefaultPrefecture();
        fixture.tap(u"八王子市"_s);
        fixture.tap(town1);
        const Fixture::Point town1Point = fixture.mapCentre();
        QCOMPARE(fixture.layer(), AddressLayer::town2);
        fixture.runTown2Skip();
        QCOMPARE(fixture.layer(), AddressLayer::blocks);
        QCOMPARE(fixture.mapCentre(), moves ? Fixture::kSkipTown2 : town1Point);
        QCOMPARE(fixture.names().size(), moves ? 1 : 0);

        fixture.notifier().back();
        QCOMPARE(fixture.layer(), AddressLayer::town2);
        fixture.runTown2Skip();
        QCOMPARE(fixture.layer(), AddressLayer::town1);
        QCOMPARE(fixture.container->read(hv::_selectedAddressTown1NameProvider), town1);
        QCOMPARE(fixture.names(), QStringList({u"（大字なし）"_s, u"本町"_s, u"元町"_s}));
    }

    // A prefecture change returns to its cities and clears the names below it; the pin and the history stay,
    // so going back from a city of the new prefecture returns to the town2 chosen before.
    void prefectureChangeMidWalk()
    {
        Fixture fixture;
        hv::SearchAddressNotifier &notifier = fixture.notifier();
        notifier.applyDefaultPrefecture();
        fixture.tap(u"八王子市"_s);
        fixture.tap(u"本町"_s);
        fixture.tap(u"本町1丁目"_s);
        fixture.tap(u"1番"_s);
        notifier.choosePrefecture(u"11"_s, u"埼玉県"_s);
        QCOMPARE(fixture.layer(), AddressLayer::cities);
        QCOMPARE(fixture.fullName(), u"埼玉県"_s);
        QCOMPARE(fixture.searched(), std::optional(Fixture::kBlock));
        QCOMPARE(fixture.container->read(hv::_selectedAddressTown2CodeProvider), u"13201001001"_s);
        QCOMPARE(fixture.names(), QStringList({u"川越市"_s}));
        fixture.tap(u"川越市"_s);
        QCOMPARE(fixture.mapCentre(), Fixture::kSaitamaCity);
        notifier.back();
        QCOMPARE(fixture.mapCentre(), Fixture::kTown2);

        // The blocks of Saitama come from the first partition.
        fixture.tap(u"川越市"_s);
        fixture.tap(u"連雀町"_s);
        fixture.tap(u"連雀町1丁目"_s);
        QCOMPARE(fixture.names(), QStringList({u"1番"_s}));
    }

    // Outside "01"-"47" there are no blocks, and no read.
    void blocksOutsideThePartitions()
    {
        Fixture fixture;
        fixture.container->set(hv::_selectedAddressPrefectureCodeProvider, u"99"_s);
        fixture.container->set(hv::_selectedAddressTown2CodeProvider, u"13201001001"_s);
        fixture.container->set(hv::nowAddressLayerProvider, AddressLayer::blocks);
        const hv::AddressListing listing = fixture.listing();
        QVERIFY(!listing.loading);
        QCOMPARE(listing.list.rows.size(), 0);
    }

    // The base's prefecture, code and name each on its own falling back to "13" / "東京都"; a chosen
    // prefecture stays.
    void defaultPrefecture_data()
    {
        QTest::addColumn<bool>("hasBase");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("base") << true << std::optional(u"11"_s) << std::optional(u"埼玉県"_s) << u"11"_s << u"埼玉県"_s;
        QTest::newRow("no code") << true << std::optional<QString>() << std::optional(u"埼玉県"_s) << u"13"_s
                                 << u"埼玉県"_s;
        QTest::newRow("no name") << true << std::optional(u"11"_s) << std::optional<QString>() << u"11"_s
                                 << u"東京都"_s;
        QTest::newRow("no base") << false << std::optional<QString>() << std::optional<QString>() << u"13"_s
                                 << u"東京都"_s;
    }
    void defaultPrefecture()
    {
        QFETCH(bool, hasBase);
        QFETCH(std::optional<QString>, code);
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expectedName);
        const std::shared_ptr<hv::User> user = Fixture::signedInUser();
        if (hasBase) {
            user->accountAttribute = hv::AccountAttribute{};
            user->accountAttribute->location = std::make_shared<hv::Location>();
            user->accountAttribute->location->prefectureCode = code;
            user->accountAttribute->location->prefectureName = name;
        }
        Fixture fixture(user);
        fixture.notifier().applyDefaultPrefecture();
        QCOMPARE(fixture.container->read(hv::_selectedAddressPrefectureCodeProvider), expectedCode);
        QCOMPARE(fixture.container->read(hv::_selectedAddressPrefectureNameProvider), expectedName);

        fixture.notifier().choosePrefecture(u"13"_s, u"東京都"_s);
        user->accountAttribute.reset();
        fixture.notifier().applyDefaultPrefecture();
        QCOMPARE(fixture.container->read(hv::_selectedAddressPrefectureCodeProvider), u"13"_s);
    }

    // A pan leaves the searched point; re-centring brings the map back, and does nothing while it is there.
    void recentre()
    {
        Fixture fixture;
        fixture.notifier().recentre();
        QCOMPARE(fixture.mapCentre(), Fixture::kMapStart);
        fixture.notifier().applyDefaultPrefecture();
        fixture.tap(u"八王子市"_s);
        fixture.viewport->forceMove(36.0, 140.0);
        fixture.notifier().recentre();
        QCOMPARE(fixture.mapCentre(), Fixture::kCity);
        const int pins = fixture.pinWrites;
        fixture.notifier().recentre();
        QCOMPARE(fixture.pinWrites, pins);
    }
};

QTEST_GUILESS_MAIN(TestSearchAddressNotifier)
#include "tst_search_address_notifier.moc"
