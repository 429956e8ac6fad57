/*
 * Runs the address step against a temporary database and fake repositories, then checks what its
 * failure rule and its prefecture and city levels leave behind. A case fills the shared Server,
 * starts the step and compares the noted requests, stored change times, log lines and provider
 * contents. The fakes reach that Server through the global pointer, which init() sets before a
 * step can run and cleanup() clears once the container is gone. The helpers that build, store and
 * list blocks also serve the lower-level cases.
 */
#include "tst_address_update.h"

namespace address_update_test {

namespace {

QString sinceText(const std::optional<QString> &since)
{
    return since.value_or(u"-"_s);
}

// Common path of the five diff requests: the request is noted first, then a planned failure for
// exactly this level text wins over the reply. The block fake adds its page to the level, so its
// failure must be filed under "block1 3", not "block1".
template <class Reply>
Result<Reply> answer(const QString &level, const std::optional<QString> &since, const Reply &reply)
{
    server->requests.append(level + u' ' + sinceText(since));
    if (server->failures.contains(level)) {
        return hv::test::transportFailure(server->failures.value(level));
    }
    return Success<Reply>{reply};
}

class FakePrefectures final : public hv::PrefecturesRepository
{
public:
    QCoro::Task<Result<hv::ApiPrefectures>> fetchPrefecturesDiff(std::optional<QString> since,
                                                                 std::optional<hv::CancellationToken>) override
    {
        co_return answer(u"prefecture"_s, since, server->prefectures);
    }
};

class FakeCities final : public hv::CitiesRepository
{
public:
    QCoro::Task<Result<hv::ApiCities>> fetchCitiesDiff(std::optional<QString> since,
                                                       std::optional<hv::CancellationToken>) override
    {
        co_return answer(u"city"_s, since, server->cities);
    }
};

class FakeTown1s final : public hv::Town1sRepository
{
public:
    QCoro::Task<Result<hv::ApiTown1Diff>> fetchTown1sDiff(std::optional<QString> since) override
    {
        co_return answer(u"town1"_s, since, server->town1s);
    }
    QCoro::Task<Result<hv::ApiTown1>> fetchTown1s(qint64) override
    {
        co_return hv::test::transportFailure(TransportErrorKind::other);
    }
};

class FakeTown2s final : public hv::Town2sRepository
{
public:
    QCoro::Task<Result<hv::ApiTown2Diff>> fetchTown2sDiff(std::optional<QString> since) override
    {
        co_return answer(u"town2"_s, since, server->town2s);
    }
    QCoro::Task<Result<hv::ApiTown2>> fetchTown2s(qint64) override
    {
        co_return hv::test::transportFailure(TransportErrorKind::other);
    }
};

class FakeBlock1s final : public hv::Block1sRepository
{
public:
    QCoro::Task<Result<hv::ApiBlock1Diff>> fetchBlock1sDiff(qint64 page, std::optional<QString> since) override
    {
        // Runs before the reply is chosen, so a case can inspect the stored state, cancel the run
        // or break writes while the request is under way.
        if (server->onBlockPage) {
            server->onBlockPage(page);
        }
        // An unplanned page is noted and fails. Without this, value(page) would hand back an empty
        // reply and a wrong page number would pass as a success.
        if (!server->blockPages.contains(page)) {
            server->requests.append(u"block1 %1 "_s.arg(page) + sinceText(since));
            co_return hv::test::transportFailure(TransportErrorKind::other);
        }
        co_return answer(u"block1 %1"_s.arg(page), since, server->blockPages.value(page));
    }
};

} // namespace

std::shared_ptr<hv::Block1> block(QString code, QString town2Code)
{
    return std::make_shared<hv::Block1>(
        hv::Block1{.block1Code = std::move(code), .town2Code = std::move(town2Code), .block1Name = u"1番"_s});
}

void putRows(hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Block1>> &rows)
{
    for (const std::shared_ptr<hv::Block1> &row : rows) {
        // The visitor reads the partition off the converted record's type and opens the matching
        // collection: town2 code 01101001001 lands in Part1, 13101001001 in Part2. Rows must be
        // convertible, since value() is taken without a check.
        std::visit(
            [&txn](const auto &record) {
                using R = typename std::remove_cvref_t<decltype(record)>::element_type;
                txn.collection(hv::block1PartSchema<R::partition>()).put(record);
            },
            row->convertToSubIsarEntity().value());
    }
}

QStringList readStoredBlocks(hv::ReadTxn &txn)
{
    QStringList stored;
    // Enum values 0 to 4 stand for Part1 to Part5, so the printed number is one higher: block
    // 13101001001001 in Part2 reads "2:13101001001001".
    for (int index = 0; index < 5; ++index) {
        hv::withBlock1PartSchema(static_cast<Block1Partition>(index), [&](const auto &schema) {
            for (const qint64 id : txn.collection(schema).query().ids()) {
                stored.append(u"%1:%2"_s.arg(index + 1).arg(id));
            }
        });
    }
    return stored;
}

// Takes ready Part2 records, so there is no routing by town2 code.
void putPart2(hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Block1Part2>> &blocks)
{
    txn.collection(hv::block1PartSchema<Block1Partition::part2>()).putAll(blocks);
}

std::optional<QString> stored(QStringView key)
{
    return hv::SharedPreference::getString(key);
}

void store(QStringView key, const QString &value)
{
    awaitTask(hv::SharedPreference::setString(key, value));
}

} // namespace address_update_test

// Qt Test calls this before each data row, so rows share no state. The order matters: the database
// needs the folder, the overrides need the open database, and the run needs both the container and
// the database.
void TestAddressUpdate::init()
{
    _app.emplace();
    _log.emplace();
    _folder = std::make_unique<QTemporaryDir>();
    QVERIFY(_folder->isValid());
    _db = awaitTask(hv::LocalDb::open(_folder->filePath(u"db"_s)), kLimit);
    _server = std::make_unique<Server>();
    server = _server.get();
    std::vector<hv::ProviderOverride> overrides{hv::isarProvider.overrideWithValue(_db),
                                                hv::updateLocalDbProvider.overrideWith([](hv::Ref ref) {
                                                    return std::make_unique<hv::UpdateLocalDbNotifier>(std::move(ref));
                                                }),
                                                hv::test::fakeOf<FakePrefectures>(hv::prefecturesRepositoryProvider),
                                                hv::test::fakeOf<FakeCities>(hv::citiesRepositoryProvider),
                                                hv::test::fakeOf<FakeTown1s>(hv::town1sRepositoryProvider),
                                                hv::test::fakeOf<FakeTown2s>(hv::town2sRepositoryProvider),
                                                hv::test::fakeOf<FakeBlock1s>(hv::block1sRepositoryProvider)};
    _container = std::make_unique<hv::ProviderContainer>(_clock, std::move(overrides),
                                                         [](int, const std::exception_ptr &) { return std::nullopt; });
    newRun();
    // Most cases leave the one-time clean-up out; its own cases clear the flag.
    awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, true));
    // Gives block requests a known since text; with an empty one the step asks for a date one
    // month back.
    store(Key::kBlock1UpdatedAt, u"b-since"_s);
}

// Takes the fixture down users first: the run holds raw pointers into the container, the
// container's fakes read the server, and the database is closed before its folder is removed. _db
// is null when init() stopped at the folder check.
void TestAddressUpdate::cleanup()
{
    _run.reset();
    _container.reset();
    server = nullptr;
    _server.reset();
    if (_db) {
        awaitTask(_db->close(), kLimit);
    }
    _db.reset();
    _folder.reset();
    _log.reset();
    _app.reset();
}

// ---- The levels and the step's failure rule ----

// A failure other than a cancel ends the step at its level: the levels before it keep their new change
// times, the failed one and those after it their old ones, and nothing after it is asked for. A cancel
// is ignored: that level stores nothing and the step goes on.
void TestAddressUpdate::aLevelsFailureEndsTheStep_data()
{
    QTest::addColumn<int>("failing");
    QTest::addColumn<TransportErrorKind>("kind");
    for (int level = 0; level < kLevels.size(); ++level) {
        for (const TransportErrorKind kind : {TransportErrorKind::other, TransportErrorKind::cancelled}) {
            QTest::addRow("%s %s", qPrintable(kLevels.at(level)),
                          kind == TransportErrorKind::other ? "fails" : "is cancelled")
                << level << kind;
        }
    }
}

void TestAddressUpdate::aLevelsFailureEndsTheStep()
{
    QFETCH(int, failing);
    QFETCH(TransportErrorKind, kind);
    const QString level = kLevels.at(failing);
    // Starting each level at "old" makes an unmoved change time easy to tell from a new one. For
    // the blocks this replaces the "b-since" from init().
    for (const QStringView key : kLevelKeys) {
        store(key, u"old"_s);
    }
    // A pass under way at page 3.
    awaitTask(hv::SharedPreference::setInt(3));
    _server->blockPages = {{3, hv::ApiBlock1Diff{.latestUpdatedAt = u"b-time"_s, .page = 3}}};
    _server->failures.insert(level == u"block1"_s ? u"block1 3"_s : level, kind);

    const std::optional<QString> error = fetchAddressError();

    const bool fails = kind != TransportErrorKind::cancelled;
    const QString message = hv::TransportError(kind).message();
    QCOMPARE(error, fails ? std::optional<QString>(message) : std::nullopt);
    const QStringList asked{u"prefecture old"_s, u"city old"_s, u"town1 old"_s, u"town2 old"_s, u"block1 3 old"_s};
    // With town1 failing (index 2) the first three requests are expected, the failed one included,
    // since a request is noted before it fails. A cancel at the same level leaves all five.
    QCOMPARE(_server->requests, fails ? asked.first(failing + 1) : asked);
    const QStringList newTimes{u"p-time"_s, u"c-time"_s, u"t1-time"_s, u"t2-time"_s, u"b-time"_s};
    for (int i = 0; i < kLevelKeys.size(); ++i) {
        // For index 2 a failure moves keys 0 and 1 only, while a cancel moves every key but 2.
        const bool moved = fails ? i < failing : i != failing;
        QCOMPARE(stored(kLevelKeys.at(i)), std::optional<QString>(moved ? newTimes.at(i) : u"old"_s));
    }
    // Page 3 names no next page, so applying it closes the pass and resets the counter to 0. A
    // failure at any level, or a cancel at the block level (index 4), keeps it at 3.
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(fails || failing == 4 ? 3 : 0));
    QCOMPARE(state().didSetupAddress, !fails);
    QCOMPARE(state().hasError, fails);
    QCOMPARE(_run->hasError, fails);
    QCOMPARE(logged(u"fetchAddress error: "_s + message), fails ? 1 : 0);
    // Towns and blocks log their own text first; prefectures and cities do not.
    const QStringList ownTexts{QString(), QString(), u"failed: fetch town1"_s, u"failed: fetch town2"_s,
                               u"failed: fetch block1s"_s};
    // The empty entries keep the list aligned with the level index. They must be skipped here,
    // because every log line ends with the empty text and would be counted.
    for (const QString &text : ownTexts) {
        if (!text.isEmpty()) {
            QCOMPARE(logged(text), fails && text == ownTexts.at(failing) ? 1 : 0);
        }
    }
}

// Prefectures and cities: records first, then the deleted codes read as decimal numbers (others are
// passed over); the read providers are invalidated only when the reply held something.
void TestAddressUpdate::upperLevelsApplyAndInvalidate_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("expected"); // prefecture codes the provider shows afterwards
    // Stored before: "01" and "02", both already read by the providers, then "47" behind their backs.
    QTest::newRow("nothing: providers kept") << QStringList() << QStringList() << QStringList{u"01"_s, u"02"_s};
    QTest::newRow("a record") << QStringList{u"13"_s} << QStringList()
                              << QStringList{u"01"_s, u"02"_s, u"13"_s, u"47"_s};
    // Only "01" is read as a number and removes its prefecture; " 2" is passed over, so "02"
    // stays. Seeing "47" proves that the provider was read again.
    QTest::newRow("deleted codes, not numbers passed over")
        << QStringList() << QStringList{u"x1"_s, u"01"_s, u" 2"_s} << QStringList{u"02"_s, u"47"_s};
    QTest::newRow("a record deleted in the same reply")
        << QStringList{u"13"_s} << QStringList{u"13"_s} << QStringList{u"01"_s, u"02"_s, u"47"_s};
}

void TestAddressUpdate::upperLevelsApplyAndInvalidate()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, expected);
    const auto prefecture = [](const QString &code) {
        return std::make_shared<hv::Prefecture>(hv::Prefecture{code, u"県"_s + code});
    };
    // Each city is filed under prefecture 13 whatever its code, so one provider lists them all.
    // The code is the prefecture code plus "101"; cutting those three characters off later lets
    // both levels share one expected list.
    const auto city = [](const QString &prefectureCode) {
        return std::make_shared<hv::City>(hv::City{.cityCode = prefectureCode + u"101"_s, .prefectureCode = u"13"_s});
    };
    awaitTask(_db->write(
                  [](hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Prefecture>> &prefectures,
                     const QList<std::shared_ptr<hv::City>> &cities) {
                      txn.collection(hv::prefectureSchema()).putAll(prefectures);
                      txn.collection(hv::citySchema()).putAll(cities);
                  },
                  QList{prefecture(u"01"_s), prefecture(u"02"_s)}, QList{city(u"01"_s), city(u"02"_s)}),
              kLimit);
    // These reads fill the providers before the next write. Without them the later read would be
    // the first one and show "47" in any case.
    QCOMPARE(awaitProvider(*_container, hv::prefecturesProvider).size(), 2);
    QCOMPARE(awaitProvider(*_container, hv::citiesProvider(u"13"_s)).size(), 2);
    // Written behind the providers' backs: only a provider read again shows it.
    awaitTask(_db->write(
                  [](hv::WriteTxn &txn, const std::shared_ptr<hv::Prefecture> &prefecture,
                     const std::shared_ptr<hv::City> &city) {
                      txn.collection(hv::prefectureSchema()).put(prefecture);
                      txn.collection(hv::citySchema()).put(city);
                  },
                  prefecture(u"47"_s), city(u"47"_s)),
              kLimit);

    QList<std::shared_ptr<hv::Prefecture>> prefectures;
    QList<std::shared_ptr<hv::City>> cities;
    for (const QString &code : records) {
        prefectures.append(prefecture(code));
        cities.append(city(code));
    }
    QStringList deletedCities;
    // The suffix keeps the nature of each code: "01101" is still a number, "x1101" and " 2101"
    // still are not.
    for (const QString &code : deleted) {
        deletedCities.append(code + u"101"_s);
    }
    _server->prefectures = {.prefectures = prefectures, .deletedIds = deleted, .latestUpdatedAt = u"p-time"_s};
    _server->cities = {.cities = cities, .deletedIds = deletedCities}; // no change time: "" is stored

    fetchAddress();

    QStringList shownPrefectures, shownCities;
    // A provider that was not invalidated gives its earlier list here, which is what the row with
    // the empty reply expects.
    for (const auto &shown : awaitProvider(*_container, hv::prefecturesProvider)) {
        shownPrefectures.append(shown->prefectureCode);
    }
    for (const auto &shown : awaitProvider(*_container, hv::citiesProvider(u"13"_s))) {
        shownCities.append(shown->cityCode.chopped(3));
    }
    QCOMPARE(shownPrefectures, expected);
    QCOMPARE(shownCities, expected);
    // Checked for the empty reply as well: the change times move even when nothing was applied and
    // the providers were kept.
    QCOMPARE(stored(Key::kPrefectureUpdatedAt), std::optional<QString>(u"p-time"_s));
    QCOMPARE(stored(Key::kCityUpdatedAt), std::optional<QString>(u""_s));
    QVERIFY(state().didSetupAddress);
}

// One main serves both units, because the slots defined in the other unit belong to the same
// class.
QTEST_GUILESS_MAIN(TestAddressUpdate)
#include "moc_tst_address_update.cpp"
