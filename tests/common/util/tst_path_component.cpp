/*
 * Checks the cleaning of an arbitrary text into a single file or folder name. The table covers
 * separators and control characters, names made of dots, Windows device names and the limit on
 * UTF-8 length, and the test runs each row through the cleaner twice.
 */
#include <QTest>

#include "common/util/path_component.h"

using namespace Qt::StringLiterals;

class TestPathComponent final : public QObject
{
    Q_OBJECT

private slots:
    void cleansOneComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // Separators turn into underscores one by one while the dots stay, which leaves a single
        // component that cannot climb.
        QTest::newRow("climbing out") << u"../../evil.pdf"_s << u".._.._evil.pdf"_s;
        // Trailing dots and blanks are cut; when nothing is left, the name becomes "_".
        QTest::newRow("parent") << u".."_s << u"_"_s;
        QTest::newRow("self") << u"."_s << u"_"_s;
        QTest::newRow("empty") << QString() << u"_"_s;
        QTest::newRow("only dots and blanks") << u". . "_s << u"_"_s;
        QTest::newRow("reserved characters") << u"a/b\\c:d*e?f\"g<h>i|j.pdf"_s << u"a_b_c_d_e_f_g_h_i_j.pdf"_s;
        // A \x escape swallows every hex digit after it, so the literal is split before "d";
        // joined up, \x01d would be one character.
        QTest::newRow("control characters") << u"a\tb\nc\x01"
                                               u"d\x7f"
                                               u".pdf"_s
                                            << u"a_b_c_d_.pdf"_s;
        QTest::newRow("trailing dot and blank") << u"name. "_s << u"name"_s;
        QTest::newRow("device with extension") << u"CON.pdf"_s << u"_CON.pdf"_s;
        QTest::newRow("device in lower case") << u"com1"_s << u"_com1"_s;
        QTest::newRow("device with two extensions") << u"lpt9.tar.gz"_s << u"_lpt9.tar.gz"_s;
        // The cut comes before the device check: "nul. " becomes "nul", which is then a device
        // name and gets its underscore.
        QTest::newRow("device after cutting") << u"nul. "_s << u"_nul"_s;
        // Of the numbered devices, COM0 is not treated as reserved, unlike COM1.
        QTest::newRow("not a device: COM0") << u"COM0"_s << u"COM0"_s;
        QTest::newRow("not a device: longer stem") << u"CONSOLE.pdf"_s << u"CONSOLE.pdf"_s;
        QTest::newRow("Japanese name") << u"案内図.pdf"_s << u"案内図.pdf"_s;
        QTest::newRow("folder key") << u"Loc_A_12"_s << u"Loc_A_12"_s;
        QTest::newRow("leading dot and inner blanks") << u".hidden file .pdf"_s << u".hidden file .pdf"_s;

        // 3 UTF-8 bytes a character: 65 of them and ".pdf" is the most that fits in 200 bytes.
        QTest::newRow("long Japanese name keeps its extension")
            << QString(100, u'案') + u".pdf"_s << QString(65, u'案') + u".pdf"_s;
        // A character outside the BMP is two UTF-16 units and 4 UTF-8 bytes; it is never split.
        QTest::newRow("long name of surrogate pairs")
            << QString(u"😀"_s).repeated(60) + u".jpg"_s << QString(u"😀"_s).repeated(49) + u".jpg"_s;
        QTest::newRow("long name without extension") << QString(250, u'a') << QString(200, u'a');
        // 196 bytes and the 4 of ".pdf" make exactly 200, so nothing is cut.
        QTest::newRow("exactly 200 bytes stays") << QString(196, u'a') + u".pdf"_s << QString(196, u'a') + u".pdf"_s;
        // The first 200 bytes are 199 letters and a dot. The dot has become the last character, so
        // trailing dots must be removed again after shortening.
        QTest::newRow("cut leaves no trailing dot")
            << QString(199, u'a') + u".. "_s + QString(40, u'b') << QString(199, u'a');
    }

    void cleansOneComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString cleaned = hv::sanitizePathComponent(name);
        QCOMPARE(cleaned, expected);
        // The bound is one byte above the limit, which leaves room for the underscore put before a
        // device name.
        QVERIFY(cleaned.toUtf8().size() <= hv::kMaxPathComponentBytes + 1);
        // Cleaning is idempotent: a cleaned name is an ordinary name.
        QCOMPARE(hv::sanitizePathComponent(cleaned), cleaned);
    }
};

QTEST_GUILESS_MAIN(TestPathComponent)
#include "tst_path_component.moc"
