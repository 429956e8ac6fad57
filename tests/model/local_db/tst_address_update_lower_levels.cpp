/*
 * Runs the address step, or its clean-up alone, on the fixture's database and checks the lower
 * levels: towns, paged blocks and the blocks' one-time clean-up. The block pass lives in three
 * stored values that the cases set and compare: the page counter, the change time pinned for the
 * running pass, and the change time of the last finished pass. Pages are applied under the pinned
 * time, and the finished time moves only when the last page closes the pass. The clean-up comes
 * before the pass and is guarded by its own flag, which init() sets as done.
 */
#include "tst_address_update.h"

// ---- The towns ----

// Deleted town codes take the id rule of the towns' puts: the number, else the packed code; a code the
// packer refuses is skipped with a log line and the codes after it are still deleted. A changed row with such
// a code is skipped likewise, and the town2 level still runs.
void TestAddressUpdate::townDeletionsFollowThePutsIdRule()
{
    // Fixes the packed number of the letter code. The put and the deletion below must both arrive
    // at it, or the stored row would not be found.
    QCOMPARE(hv::addressCodeId(u"13101A12"), 433233969622811636);
    const auto town = [](const QString &code) {
        return std::make_shared<hv::Town1>(hv::Town1{.town1Code = code, .cityCode = u"13101"_s});
    };
    awaitTask(_db->write(
                  [](hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Town1>> &towns) {
                      txn.collection(hv::town1Schema()).putAll(towns);
                  },
                  QList{town(u"13101A12"_s), town(u"13101002"_s), town(u"13101003"_s)}),
              kLimit);
    // Of the three stored towns and the two sent, 13101003 and 13101004 remain. "1310!005" is
    // refused but 13101004 after it is put; "13101A12" goes by its packed id, "13101A1B" is
    // refused, and 13101002 after it still goes by its number.
    _server->town1s = {.town1s = {{town(u"1310!005"_s), town(u"13101004"_s)}},
                       .deletedIds = QStringList{u"13101A12"_s, u"13101A1B"_s, u"13101002"_s},
                       .latestUpdatedAt = u"t1-time"_s};
    // The refused town2 code stands first, so the second row shows that skipping does not end the
    // batch.
    _server->town2s = {.town2s = {{std::make_shared<hv::Town2>(hv::Town2{.town2Code = u"1310!004001"_s}),
                                   std::make_shared<hv::Town2>(hv::Town2{.town2Code = u"13101004001"_s})}},
                       .latestUpdatedAt = u"t2-time"_s};

    fetchAddress();

    const QList<qint64> ids = read([](hv::ReadTxn &txn) { return txn.collection(hv::town1Schema()).query().ids(); });
    QCOMPARE(ids, (QList<qint64>{13101003, 13101004}));
    const QList<qint64> town2Ids =
        read([](hv::ReadTxn &txn) { return txn.collection(hv::town2Schema()).query().ids(); });
    QCOMPARE(town2Ids, QList<qint64>{13101004001});
    // Only the code is looked for, not the wording of the line. None of the three codes is part of
    // another, so a line naming just one cannot count for the others.
    for (const QString &code : {u"13101A1B"_s, u"1310!005"_s, u"1310!004001"_s}) {
        bool skipLine = false;
        for (const QString &line : _log->lines()) {
            skipLine = skipLine || line.contains(code);
        }
        QVERIFY2(skipLine, qPrintable(code));
    }
    // A skipped code is not a failure, so both change times move on.
    QCOMPARE(stored(Key::kTown1UpdatedAt), std::optional<QString>(u"t1-time"_s));
    QCOMPARE(stored(Key::kTown2UpdatedAt), std::optional<QString>(u"t2-time"_s));
}

void TestAddressUpdate::anEmptyTownReplyStoresItsChangeTime_data()
{
    QTest::addColumn<std::optional<QString>>("latest");
    QTest::newRow("with a change time") << std::optional<QString>(u"t-time"_s);
    QTest::newRow("without one") << std::optional<QString>();
}

void TestAddressUpdate::anEmptyTownReplyStoresItsChangeTime()
{
    QFETCH(std::optional<QString>, latest);
    // Starting from "old" shows a real overwrite. Without a change time the stored value becomes
    // an optional holding an empty string, not an empty optional.
    store(Key::kTown1UpdatedAt, u"old"_s);
    store(Key::kTown2UpdatedAt, u"old"_s);
    _server->town1s = {.latestUpdatedAt = latest};
    _server->town2s = {.latestUpdatedAt = latest};

    fetchAddress();

    QCOMPARE(stored(Key::kTown1UpdatedAt), std::optional<QString>(latest.value_or(QString())));
    QCOMPARE(stored(Key::kTown2UpdatedAt), std::optional<QString>(latest.value_or(QString())));
    QVERIFY(state().didSetupAddress);
}

// ---- The block pass ----

void TestAddressUpdate::theBlockPassStartsAtTheStoredPage_data()
{
    QTest::addColumn<std::optional<qint64>>("storedPage");
    QTest::addColumn<std::optional<QString>>("blockTime");
    QTest::addColumn<QString>("expectedRequest");
    // A missing counter and a counter of 0 both mean that no pass is under way, so both start at
    // page 1.
    QTest::newRow("no page") << std::optional<qint64>() << std::optional<QString>(u"b-since"_s)
                             << u"block1 1 b-since"_s;
    QTest::newRow("page 0") << std::optional<qint64>(0) << std::optional<QString>(u"b-since"_s)
                            << u"block1 1 b-since"_s;
    QTest::newRow("page 7") << std::optional<qint64>(7) << std::optional<QString>(u"b-since"_s)
                            << u"block1 7 b-since"_s;
    // One month before 31 March 2026 would be 31 February, which runs three days past the 28th to
    // 3 March; the time of day is dropped to midnight. The stored page is still resumed, whatever
    // the block time holds.
    QTest::newRow("page 7, no block time: one month back")
        << std::optional<qint64>(7) << std::optional<QString>(u""_s) << u"block1 7 2026-03-03T00:00:00.000"_s;
}

void TestAddressUpdate::theBlockPassStartsAtTheStoredPage()
{
    QFETCH(std::optional<qint64>, storedPage);
    QFETCH(std::optional<QString>, blockTime);
    QFETCH(QString, expectedRequest);
    // Without a stored page the preference is left unset, which is a different case from storing
    // 0.
    if (storedPage) {
        awaitTask(hv::SharedPreference::setInt(*storedPage));
    }
    store(Key::kBlock1UpdatedAt, *blockTime);
    // Pages 1 and 7 are both served and neither names a next page, so the single request also
    // closes the pass. A wrong start page would show in the request text.
    for (const qint64 page : {1, 7}) {
        _server->blockPages[page] = {
            .block1s = {{block(u"1310100100100%1"_s.arg(page))}}, .latestUpdatedAt = u"b-time"_s, .page = page};
    }

    fetchAddress();

    QCOMPARE(_server->requests.last(), expectedRequest);
    QCOMPARE(_server->requests.filter(u"block1"_s).size(), 1);
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-time"_s));
    QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u""_s));
    QCOMPARE(storedBlocks().size(), 1);
    QVERIFY(state().didSetupAddress);
    // The clean-up is bracketed by the local time, which the clock gives.
    QCOMPARE(logged(u"start time: 2026-03-31T10:00:00.000"_s), 1);
    QCOMPARE(logged(u"end time: 2026-03-31T10:00:00.000"_s), 1);
    QCOMPARE(logged(u"Block1データクリーンアップは既に完了済みです"_s), 1);
    // The page is cut out of the expected request: "block1 7 b-since" gives "7".
    QCOMPARE(logged(u"[Block1sWithPagination] Fetched Block1s - Page: "_s + expectedRequest.section(u' ', 1, 1) +
                    u", Fetched: 1, Deleted: 0 , lastUpdateAt: b-time"_s),
             1);
}

// A page whose change time differs from the pinned one is not applied; the pass starts again at page 1
// under the new time, which the first applied page keeps pinned.
void TestAddressUpdate::aChangeOnTheServerRestartsThePass()
{
    // Page 3 answers "new" while "pinned" is stored, so its block 13101001001003 must not appear.
    // Its next page, 4, must not be asked for either; it is not served and would fail the step.
    awaitTask(hv::SharedPreference::setInt(3));
    store(Key::kBlock1LatestUpdatedAt, u"pinned"_s);
    _server->blockPages = {
        {3, {.block1s = {{block(u"13101001001003"_s)}}, .latestUpdatedAt = u"new"_s, .page = 3, .nextPage = 4}},
        {1, {.block1s = {{block(u"13101001001001"_s)}}, .latestUpdatedAt = u"new"_s, .page = 1, .nextPage = 2}},
        {2, {.block1s = {{block(u"13101001001002"_s)}}, .latestUpdatedAt = u"new"_s, .page = 2}}};
    QStringList seenAtPage2;
    // Captures the running pass after page 1 is applied and before page 2 is answered. At the end
    // of the pass the counter and the pinned time are reset, so they could not be checked then.
    _server->onBlockPage = [&seenAtPage2](qint64 page) {
        if (page == 2) {
            seenAtPage2 = {stored(Key::kBlock1LatestUpdatedAt).value_or(u"-"_s),
                           QString::number(hv::SharedPreference::getInt().value_or(-1))};
        }
    };

    fetchAddress();

    // The since text stays "b-since" through the restart, because the finished change time has not
    // moved yet.
    QCOMPARE(_server->requests.filter(u"block1"_s),
             (QStringList{u"block1 3 b-since"_s, u"block1 1 b-since"_s, u"block1 2 b-since"_s}));
    QCOMPARE(seenAtPage2, (QStringList{u"new"_s, u"2"_s}));
    QCOMPARE(storedBlocks(), (QStringList{u"2:13101001001001"_s, u"2:13101001001002"_s}));
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"new"_s));
    QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u""_s));
}

// The last page ends the pass; a last page without change time stores the empty text, so the next run
// asks for a month back.
void TestAddressUpdate::theLastPageClosesThePass_data()
{
    QTest::addColumn<std::optional<QString>>("latest");
    QTest::newRow("with a change time") << std::optional<QString>(u"b-time"_s);
    QTest::newRow("without one") << std::optional<QString>();
}

void TestAddressUpdate::theLastPageClosesThePass()
{
    QFETCH(std::optional<QString>, latest);
    // Pages without rows still drive the pass: page 1 leads on to page 2, which names no next page
    // and closes it.
    _server->blockPages = {{1, {.latestUpdatedAt = latest, .page = 1, .nextPage = 2}},
                           {2, {.latestUpdatedAt = latest, .page = 2}}};

    fetchAddress();

    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(latest.value_or(QString())));
    QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u""_s));

    // The second run sees only what the first one stored. The noted requests are cleared so that
    // first() is the opening request of this run.
    newRun();
    _server->requests.clear();
    fetchAddress();
    QCOMPARE(_server->requests.filter(u"block1"_s).first(),
             latest ? u"block1 1 b-time"_s : u"block1 1 2026-03-03T00:00:00.000"_s);
}

// The page counter goes back to 0 before the block change time moves: should the rest not be written,
// the next run starts a new pass from the old change time instead of resuming under the new one.
void TestAddressUpdate::theLastPageResetsTheCounterFirst()
{
    // The pinned time equals the one page 2 brings, so the page is applied and the pass is not
    // sent back to page 1.
    awaitTask(hv::SharedPreference::setInt(2));
    store(Key::kBlock1LatestUpdatedAt, u"b-time"_s);
    _server->blockPages = {{2, {.block1s = {{block(u"13101001001002"_s)}}, .latestUpdatedAt = u"b-time"_s}}};
    // Breaks the preference writes while page 2 is under way, so the writes that close the pass
    // fail. The database is not affected, which is why the page's block is still expected in it.
    _server->onBlockPage = [this](qint64) { _app->preferences().breakWrites(); };

    QVERIFY(fetchAddressError().has_value());

    QCOMPARE(storedBlocks(), QStringList{u"2:13101001001002"_s});
    // The counter already reads 0 while both times still hold their old values, so its reset comes
    // first. The next run then repeats the pass since "b-since" and leaves no change out.
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-since"_s));
    QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u"b-time"_s));
    QVERIFY(state().hasError);
}

// A cancel during the pass keeps the stored page; that page's rows and deletions are not written, and
// the next run resumes there.
void TestAddressUpdate::aCancelKeepsThePage()
{
    // Page 2 would delete this block: it must survive the cancelled run and be gone after the
    // resumed one.
    putBlocks({block(u"13101001001009"_s)});
    _server->blockPages = {
        {1, {.block1s = {{block(u"13101001001001"_s)}}, .latestUpdatedAt = u"b-time"_s, .page = 1, .nextPage = 2}},
        {2,
         {.block1s = {{block(u"13101001001002"_s)}},
          .deletedIds = QStringList{u"13101001001009"_s},
          .latestUpdatedAt = u"b-time"_s,
          .page = 2,
          .nextPage = 3}},
        {3, {.block1s = {{block(u"13101001001003"_s)}}, .latestUpdatedAt = u"b-time"_s, .page = 3}}};
    // The cancel arrives during the request, yet the fake still answers with a good page. The step
    // therefore has to check for a cancel after the reply and before it writes.
    _server->onBlockPage = [this](qint64 page) {
        if (page == 2) {
            cancel();
        }
    };

    fetchAddress();

    QCOMPARE(_server->requests.filter(u"block1"_s), (QStringList{u"block1 1 b-since"_s, u"block1 2 b-since"_s}));
    // Page 1 was applied and moved the counter to 2. The finished change time stays back, so the
    // resumed run asks with the same since text.
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(2));
    QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u"b-time"_s));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-since"_s));
    QCOMPARE(storedBlocks(), (QStringList{u"2:13101001001001"_s, u"2:13101001001009"_s}));
    QVERIFY(!state().hasError);

    // The cancel is held by the run, so a new run is needed. The hook below has to go as well, or
    // it would cancel this run at page 2 too.
    newRun();
    _server->onBlockPage = {};
    _server->requests.clear();
    fetchAddress();

    QCOMPARE(_server->requests.filter(u"block1"_s), (QStringList{u"block1 2 b-since"_s, u"block1 3 b-since"_s}));
    QCOMPARE(storedBlocks(), (QStringList{u"2:13101001001001"_s, u"2:13101001001002"_s, u"2:13101001001003"_s}));
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-time"_s));
}

// Deleted block codes go to the partition their own first two characters name, exactly; a code, or a
// changed row, whose code has no id is skipped and the page still commits.
void TestAddressUpdate::deletedBlocksAreRoutedByTheirCode_data()
{
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("skipped");
    // Stored before: a 13 code in Part2, the same number in Part1 (a town2 code of 01), a 48 code kept in
    // Part2 by its town2 code, and the letter code.
    const QStringList before{u"1:13101001001001"_s, u"2:13101001001001"_s, u"2:48101001001001"_s,
                             u"2:%1"_s.arg(kLetterBlockId)};
    // "1" is too short to name a partition and "AB" names none. 48 names a partition other than
    // Part2, where the block actually sits, so it is not found.
    QTest::newRow("short, 48 and letter prefixes delete nothing")
        << QStringList{u"1"_s, u"48101001001001"_s, u"AB101A12B34C5678"_s} << QStringList() << before << QString();
    // The same number in Part1, before.at(0), must survive, because only the partition named by
    // "13" is searched.
    QTest::newRow("an all-digit 13 code leaves Part2 by its number")
        << QStringList{u"13101001001001"_s} << QStringList() << QStringList{before.at(0), before.at(2), before.at(3)}
        << QString();
    QTest::newRow("a letter code leaves by its packed id")
        << QStringList{kLetterBlock} << QStringList() << before.first(3) << QString();
    // The letter code is sent twice; the second deletion finds nothing and is no error. The log
    // counts three deleted codes although one row leaves.
    QTest::newRow("a refused code is skipped, the codes after it still go")
        << QStringList{kRefusedBlock, kLetterBlock, kLetterBlock} << QStringList() << before.first(3) << kRefusedBlock;
    // Expected lists follow id order, so 13101001001002 goes between 13101001001001 and the 48
    // code. The packed letter id has 18 digits and stays last.
    QTest::newRow("a changed row with a refused code is skipped, the others are put")
        << QStringList() << QStringList{kRefusedBlock, u"13101001001002"_s}
        << QStringList{before.at(0), before.at(1), u"2:13101001001002"_s, before.at(2), before.at(3)} << kRefusedBlock;
}

void TestAddressUpdate::deletedBlocksAreRoutedByTheirCode()
{
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    QFETCH(QString, skipped);
    // The first two blocks share a number but go to Part1 and Part2 through their town2 codes, so
    // an id is unique only within its partition.
    putBlocks({block(u"13101001001001"_s, u"01101001001"_s), block(u"13101001001001"_s), block(u"48101001001001"_s),
               block(kLetterBlock)});
    QList<std::shared_ptr<hv::Block1>> changed;
    for (const QString &code : rows) {
        changed.append(block(code));
    }
    _server->blockPages = {{1, {.block1s = changed, .deletedIds = deleted, .latestUpdatedAt = u"b-time"_s, .page = 1}}};

    fetchAddress();

    QCOMPARE(storedBlocks(), expected);
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-time"_s));
    bool skipLine = false;
    for (const QString &line : _log->lines()) {
        // The check on skipped is needed because every line contains the empty text.
        skipLine = skipLine || (!skipped.isEmpty() && line.contains(skipped));
    }
    QCOMPARE(skipLine, !skipped.isEmpty());
    // The count is the reply's, repetitions included.
    QCOMPARE(logged(u"Page: 1, Fetched: %1, Deleted: %2 , lastUpdateAt: b-time"_s.arg(rows.size()).arg(deleted.size())),
             1);
}

// A failed deletion batch fails its page: logged with its range, the page rolled back whole, hasError
// raised, and the page asked for again at the next run.
void TestAddressUpdate::aFailedDeletionBatchFailsThePage()
{
    QStringList codes;
    QList<std::shared_ptr<hv::Block1>> rows;
    // The ids run from 13101000000000 to 13101000001199, which takes three deletion batches of
    // 500, 500 and 200.
    for (int i = 0; i < 1200; ++i) {
        codes.append(QString::number(13101000000000 + i));
        rows.append(block(codes.last()));
    }
    putBlocks(rows);
    // Refuses index 700, in the middle of the second batch. The first batch has gone through by
    // then, so finding all 1200 blocks afterwards shows that its 500 deletions were undone too.
    hv::test::rawExecute(_db->path(), QByteArrayLiteral(R"(CREATE TRIGGER "refuse" BEFORE DELETE ON "Block1Part2"
                                          WHEN OLD."id" = 13101000000700
                                          BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END)"));
    awaitTask(hv::SharedPreference::setInt(4));
    _server->blockPages = {
        {4,
         {.block1s = {{block(u"13101999999999"_s)}}, .deletedIds = codes, .latestUpdatedAt = u"b-time"_s, .page = 4}}};

    const std::optional<QString> error = fetchAddressError();

    QCOMPARE(error, std::optional<QString>(u"delete Block1Part2: refused by trigger"_s));
    QCOMPARE(logged(u"【テスト】バッチ削除エラー (batch: 500-1000): delete Block1Part2: refused by trigger"_s), 1);
    QCOMPARE(logged(u"fetchAddress error: delete Block1Part2: refused by trigger"_s), 1);
    QCOMPARE(_log->lines().filter(u"バッチ削除エラー"_s).size(), 1);
    // The count is 1200 and not 1201, so the page's own block 13101999999999 was not kept either.
    QCOMPARE(storedBlocks().size(), 1200);
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(4));
    QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-since"_s));
    QVERIFY(state().hasError);
    QVERIFY(!state().didSetupAddress);

    // With the trigger gone the same page succeeds: the counter, still at 4, leads straight back
    // to it, the 1200 old blocks leave and the page's own block remains.
    hv::test::rawExecute(_db->path(), QByteArrayLiteral(R"(DROP TRIGGER "refuse")"));
    newRun();
    _server->requests.clear();
    fetchAddress();

    QCOMPARE(_server->requests.filter(u"block1"_s), QStringList{u"block1 4 b-since"_s});
    QCOMPARE(storedBlocks(), QStringList{u"2:13101999999999"_s});
    QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
}

// ---- The one-time clean-up ----

// A letter code stored under a wrong id ends under its packed id, also as the last record of a
// partition that fills whole read pages or spills one record into a third.
void TestAddressUpdate::theCleanupMovesLetterCodesToTheirPackedId_data()
{
    QTest::addColumn<int>("count");
    // Two whole pages of 30000 records make 15000 a page. The letter code has the largest id, so
    // it ends the second page here; with 30001 records it stands alone on the third, where a loop
    // that stopped early would miss it.
    QTest::newRow("two whole pages") << 30000;
    QTest::newRow("one record on a third page") << 30001;
}

void TestAddressUpdate::theCleanupMovesLetterCodesToTheirPackedId()
{
    QFETCH(int, count);
    awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, false));
    fillPart2WithMisplacedLetterCode(count);
    // Confirms that the record really is misplaced. The raw UPDATE would change no row and raise
    // no error if the packed id did not match, and there would be nothing to repair.
    QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));

    fetchAddress();

    QCOMPARE(codeUnder(kWrongId), std::nullopt);
    QCOMPARE(codeUnder(kLetterBlockId), std::optional<QString>(kLetterBlock));
    // The record is deleted and put again, so the total must not change; a lost or doubled record
    // would show here.
    QCOMPARE(
        read([](hv::ReadTxn &txn) { return txn.collection(hv::block1PartSchema<Block1Partition::part2>()).count(); }),
        qint64(count));
    QVERIFY(hv::SharedPreference::getBool(Key::kCleanupOldBlock1Id));
    // All five partitions are scanned before the first deletion, and only Part2, where something
    // was found, gets a deletion line and a put line.
    const QStringList expected{u"Block1データクリーンアップを開始します"_s,
                               u"Block1Part1: 0件処理、0件の不整合データを検出"_s,
                               u"Block1Part2: %1件処理、1件の不整合データを検出"_s.arg(count),
                               u"Block1Part3: 0件処理、0件の不整合データを検出"_s,
                               u"Block1Part4: 0件処理、0件の不整合データを検出"_s,
                               u"Block1Part5: 0件処理、0件の不整合データを検出"_s,
                               u"Block1Part2: 1件のデータを削除しました"_s,
                               u"Block1Part2: 1件のデータを再投入しました"_s,
                               u"Block1データクリーンアップが完了しました"_s};
    QStringList cleanupLines;
    for (const QString &line : _log->lines()) {
        // Matches are gathered in log order, so comparing the two lists checks order and
        // repetition as well as presence.
        for (const QString &text : expected) {
            if (line.endsWith(text)) {
                cleanupLines.append(text);
            }
        }
    }
    QCOMPARE(cleanupLines, expected);
    QVERIFY(state().didSetupAddress);
}

void TestAddressUpdate::aCancelledCleanupLeavesTheFlagUnset()
{
    awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, false));
    fillPart2WithMisplacedLetterCode(3);
    cancel();

    // Cancelled before it starts, the clean-up returns without an error and changes neither the
    // record nor the flag, so a later run can still do the work.
    cleanupBlocks();

    QCOMPARE(logged(u"Block1データクリーンアップがキャンセルされました"_s), 1);
    QCOMPARE(logged(u"Block1データクリーンアップが完了しました"_s), 0);
    QVERIFY(!hv::SharedPreference::getBool(Key::kCleanupOldBlock1Id));
    QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));
}

void TestAddressUpdate::aCompletedCleanupReadsNothing()
{
    // The flag is still set from init(), so the misplaced record stays: the flag alone decides
    // whether the work is done, not the data.
    fillPart2WithMisplacedLetterCode(3);

    cleanupBlocks();

    QCOMPARE(logged(u"Block1データクリーンアップは既に完了済みです"_s), 1);
    QCOMPARE(logged(u"Block1データクリーンアップを開始します"_s), 0);
    QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));
}

// A failed clean-up fails the step before the block pass; its flag stays unset for the next run.
void TestAddressUpdate::aFailedCleanupFailsTheStep()
{
    awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, false));
    fillPart2WithMisplacedLetterCode(3);
    // Without a WHEN clause the trigger refuses each deletion in Part2, so the clean-up gets
    // through its scan and fails at the first removal.
    hv::test::rawExecute(_db->path(), QByteArrayLiteral(R"(CREATE TRIGGER "refuse" BEFORE DELETE ON "Block1Part2"
                                          BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END)"));

    QCOMPARE(fetchAddressError(), std::optional<QString>(u"delete Block1Part2: refused by trigger"_s));

    QCOMPARE(logged(u"Block1データクリーンアップでエラーが発生しました: delete Block1Part2: refused by trigger"_s), 1);
    QVERIFY(!hv::SharedPreference::getBool(Key::kCleanupOldBlock1Id));
    // The refused removal leaves the record under its wrong id, where the next run, finding the
    // flag unset, can pick it up again.
    QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));
    QCOMPARE(_server->requests.filter(u"block1"_s), QStringList());
    QCOMPARE(logged(u"end time: 2026-03-31T10:00:00.000"_s), 0);
    QVERIFY(state().hasError);
}
