/*
 * Runs hv::verifySearchValues over rows of six texts, in the order degree, minute, second of the
 * first position and then of the second, and checks the normalised texts, the cleared fields and
 * the positions. Each row goes in through textsOf, and the answer comes back through listOf,
 * fieldIndex and dmsText as plain lists and strings that QCOMPARE can print. The rows pin degrees
 * of 20 to 46 and 122 to 154 as accepted. A minute or second out of range is cleared and counts as
 * 0, while a bad degree leaves no result.
 */
#include <optional>

#include <QStringList>
#include <QTest>

#include "ui/common/menu/search_coordinate_notifier.h"

using namespace Qt::StringLiterals;

namespace {

// The index is not checked against the size of CoordinateTexts, so a row must not hold more texts
// than it has places.
hv::CoordinateTexts textsOf(const QStringList &list)
{
    hv::CoordinateTexts texts;
    for (qsizetype i = 0; i < list.size(); ++i) {
        texts[std::size_t(i)] = list[i];
    }
    return texts;
}

QStringList listOf(const hv::CoordinateTexts &texts)
{
    return QStringList(texts.begin(), texts.end());
}

QString dmsText(const hv::DegMinSec &value)
{
    // An absent part prints as -1, so it cannot pass for a 0: degree 35, minute 5 and no second
    // give "35 5 -1", which fails a row that expects "35 5 0".
    return u"%1 %2 %3"_s.arg(value.degree.value_or(-1)).arg(value.minute.value_or(-1)).arg(value.second.value_or(-1));
}

} // namespace

class TestSearchCoordinate : public QObject
{
    Q_OBJECT

private slots:
    // Six texts in, the normalised texts, the cleared parts (by index) and the result out.
    void verifySearchValues_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("cleared");
        QTest::addColumn<QString>("result");
        const QList<int> none;
        QTest::newRow("padded, empty counts 0")
            << QStringList{u"35"_s, u"5"_s, u""_s, u"139"_s, u"0"_s, u"59"_s}
            << QStringList{u"35"_s, u"05"_s, u""_s, u"139"_s, u"00"_s, u"59"_s} << none << u"35 5 0 / 139 0 59"_s;
        // Longer texts lose their zeros and are not padded back, so 005 becomes 5 and not 05. 000
        // ends up empty without being listed as cleared, while 123 is out of range and is listed
        // as index 5.
        QTest::newRow("leading zeros of longer texts")
            << QStringList{u"35"_s, u"005"_s, u"059"_s, u"139"_s, u"000"_s, u"123"_s}
            << QStringList{u"35"_s, u"5"_s, u"59"_s, u"139"_s, u""_s, u""_s} << QList<int>{5} << u"35 5 59 / 139 0 0"_s;
        QTest::newRow("60 cleared, counts 0") << QStringList{u"35"_s, u"60"_s, u"30"_s, u"139"_s, u"20"_s, u"60"_s}
                                              << QStringList{u"35"_s, u""_s, u"30"_s, u"139"_s, u"20"_s, u""_s}
                                              << QList<int>{1, 5} << u"35 0 30 / 139 20 0"_s;
        QTest::newRow("lowest degrees") << QStringList{u"20"_s, u""_s, u""_s, u"122"_s, u""_s, u""_s}
                                        << QStringList{u"20"_s, u""_s, u""_s, u"122"_s, u""_s, u""_s} << none
                                        << u"20 0 0 / 122 0 0"_s;
        QTest::newRow("highest degrees") << QStringList{u"46"_s, u""_s, u""_s, u"154"_s, u""_s, u""_s}
                                         << QStringList{u"46"_s, u""_s, u""_s, u"154"_s, u""_s, u""_s} << none
                                         << u"46 0 0 / 154 0 0"_s;
        // The valid minute 10 stays in place although its degree is cleared, but no result is
        // given.
        QTest::newRow("below the ranges")
            << QStringList{u"19"_s, u"10"_s, u""_s, u"121"_s, u""_s, u""_s}
            << QStringList{u""_s, u"10"_s, u""_s, u""_s, u""_s, u""_s} << QList<int>{0, 3} << QString();
        QTest::newRow("above the ranges")
            << QStringList{u"47"_s, u""_s, u""_s, u"155"_s, u""_s, u""_s}
            << QStringList{u""_s, u""_s, u""_s, u""_s, u""_s, u""_s} << QList<int>{0, 3} << QString();
        QTest::newRow("one degree out") << QStringList{u"35"_s, u""_s, u""_s, u"155"_s, u""_s, u""_s}
                                        << QStringList{u"35"_s, u""_s, u""_s, u""_s, u""_s, u""_s} << QList<int>{3}
                                        << QString();
        // An empty degree is listed as cleared although its text does not change; an empty minute
        // or second is not.
        QTest::newRow("empty degree cleared")
            << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}
            << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << QList<int>{0} << QString();
        QTest::newRow("degree stays as typed")
            << QStringList{u"035"_s, u""_s, u""_s, u"0139"_s, u""_s, u""_s}
            << QStringList{u"035"_s, u""_s, u""_s, u"0139"_s, u""_s, u""_s} << none << u"35 0 0 / 139 0 0"_s;
        // 25 digits overflow a 64-bit integer, and a failed Qt conversion yields 0, which would be
        // in range. The cleared index 1 tells the two cases apart, since the result reads 35 0 0
        // either way.
        QTest::newRow("25-digit minute is out of range, not 0")
            << QStringList{u"35"_s, u"1234567890123456789012345"_s, u""_s, u"139"_s, u""_s, u""_s}
            << QStringList{u"35"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << QList<int>{1} << u"35 0 0 / 139 0 0"_s;
        QTest::newRow("25-digit degree cleared")
            << QStringList{u"3500000000000000000000035"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}
            << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << QList<int>{0} << QString();
    }
    void verifySearchValues()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, cleared);
        QFETCH(QString, result);
        const hv::CoordinateCheck check = hv::verifySearchValues(textsOf(texts));
        QCOMPARE(listOf(check.texts), expected);
        QList<int> clearedIndices;
        // The indices are compared as a list, so the order of the cleared fields counts too: {1,
        // 5} does not match {5, 1}.
        for (const hv::CoordinateField field : check.cleared) {
            clearedIndices << int(hv::fieldIndex(field));
        }
        QCOMPARE(clearedIndices, cleared);
        QCOMPARE(check.latLon ? dmsText(check.latLon->first) + u" / "_s + dmsText(check.latLon->second) : QString(),
                 result);
    }
};

QTEST_GUILESS_MAIN(TestSearchCoordinate)
#include "tst_search_coordinate.moc"
