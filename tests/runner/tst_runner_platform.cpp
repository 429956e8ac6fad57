/*
 * Checks the runner's helpers without a window: the UTF-16 to UTF-8 conversion, the collection of
 * the program's arguments, the choice of a dark title bar and the registration of the plugins. The
 * first three take their cases from data tables whose rows pair an input with the expected result.
 * The plugin test passes in a recording source and compares the names it was asked for.
 */
#include <QTest>

#include "platform.h"
#include "plugin_registrant.h"

// The test tables hold these types in their columns, which needs them known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(std::u16string)
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

class RecordingRegistrars final : public PluginRegistrarSource
{
public:
    PluginRegistrar *GetRegistrarForPlugin(std::string_view name) override
    {
        names.emplace_back(name);
        // The registrar lives on the heap, so the pointer returned stays valid when the vector
        // grows with the next plugin.
        registrars.push_back(std::make_unique<PluginRegistrar>(std::string(name)));
        return registrars.back().get();
    }

    std::vector<std::string> names;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars;
};

QByteArray bytes(const std::string &text)
{
    // The length is passed along, so a zero byte inside the text would not cut it short.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class TestRunnerPlatform final : public QObject
{
    Q_OBJECT

private slots:
    void wideToUtf8_data()
    {
        QTest::addColumn<std::u16string>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << std::u16string() << QByteArray();
        QTest::newRow("ascii") << std::u16string(u"hovanta") << QByteArray("hovanta");
        QTest::newRow("japanese") << std::u16string(u"日本語") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
        // Outside the basic plane: the input is a pair of UTF-16 units, D83D and DE00, and the
        // result one sequence of four bytes.
        QTest::newRow("supplementary") << std::u16string(u"\U0001F600") << QByteArray("\xF0\x9F\x98\x80");
        // A surrogate without its partner empties the whole result, so the valid letters around it
        // are lost as well.
        QTest::newRow("lone high surrogate") << std::u16string{u'a', char16_t(0xD83D), u'b'} << QByteArray();
        QTest::newRow("lone low surrogate") << std::u16string{u'a', char16_t(0xDE00)} << QByteArray();
        QTest::newRow("high surrogate at end") << std::u16string{u'a', char16_t(0xD83D)} << QByteArray();
        QTest::newRow("reversed pair") << std::u16string{char16_t(0xDE00), char16_t(0xD83D)} << QByteArray();
    }

    void wideToUtf8()
    {
        QFETCH(std::u16string, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes(WideToUtf8(input)), expected);
    }

    // A default view has a null data pointer besides its zero length, unlike the empty string in
    // the table.
    void wideToUtf8OfNull() { QCOMPARE(WideToUtf8(std::u16string_view()), std::string()); }

    void collectEntrypointArguments_data()
    {
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::addColumn<QList<QByteArray>>("expected");
        // The first element is the program's name and is left out of the result.
        QTest::newRow("none") << QList<QByteArray>{"hovanta"} << QList<QByteArray>{};
        QTest::newRow("in order") << QList<QByteArray>{"hovanta", "a", "b"} << QList<QByteArray>{"a", "b"};
        QTest::newRow("empty kept") << QList<QByteArray>{"hovanta", "", "x"} << QList<QByteArray>{"", "x"};
        // A malformed argument becomes an empty one and keeps its place, so the later ones do not
        // shift. The three are a lead byte without its continuation, an encoded surrogate and an
        // overlong form.
        QTest::newRow("invalid utf-8 in place")
            << QList<QByteArray>{"hovanta", "a", "\xC3\x28", "\xED\xA0\x80", "\xC0\xAF", "z"}
            << QList<QByteArray>{"a", "", "", "", "z"};
        QTest::newRow("valid utf-8") << QList<QByteArray>{"hovanta", "日本"} << QList<QByteArray>{"日本"};
    }

    void collectEntrypointArguments()
    {
        QFETCH(QList<QByteArray>, argv);
        QFETCH(QList<QByteArray>, expected);
        // Holds pointers into the byte arrays of argv, which must stay unchanged until the call is
        // done. No null pointer ends the list; the count passed bounds it.
        std::vector<const char *> raw;
        for (const QByteArray &argument : argv) {
            raw.push_back(argument.constData());
        }
        QList<QByteArray> actual;
        for (const std::string &argument : CollectEntrypointArguments(static_cast<int>(raw.size()), raw.data())) {
            actual.append(bytes(argument));
        }
        QCOMPARE(actual, expected);
    }

    void titleBarTheme_data()
    {
        QTest::addColumn<std::optional<std::uint32_t>>("appsUseLightTheme");
        QTest::addColumn<std::optional<bool>>("dark");
        // Without a value there is no decision, which differs from a decision for light. Zero
        // means dark, and the 2 below shows that light is not tied to the value 1.
        QTest::newRow("absent") << std::optional<std::uint32_t>() << std::optional<bool>();
        QTest::newRow("0") << std::optional<std::uint32_t>(0) << std::optional<bool>(true);
        QTest::newRow("1") << std::optional<std::uint32_t>(1) << std::optional<bool>(false);
        QTest::newRow("2") << std::optional<std::uint32_t>(2) << std::optional<bool>(false);
    }

    void titleBarTheme()
    {
        QFETCH(std::optional<std::uint32_t>, appsUseLightTheme);
        QFETCH(std::optional<bool>, dark);
        QCOMPARE(DarkTitleBarFor(appsUseLightTheme), dark);
    }

    void pluginsRegisterInOrderOnce()
    {
        RecordingRegistrars registrars;
        AttachPluginLibraries(registrars);
        const std::vector<std::string> expected{"ConnectivityPlugin",    "FirebaseCorePlugin", "SecureStoragePlugin",
                                                "ObjectStoreLibsPlugin", "PdfRendererPlugin",  "ScreenRetrieverPlugin",
                                                "UrlOpenerPlugin",       "WindowControlPlugin"};
        // The whole lists are compared, so a missing, repeated or reordered plugin fails.
        QVERIFY(registrars.names == expected);
    }
};

QTEST_GUILESS_MAIN(TestRunnerPlatform)
#include "tst_runner_platform.moc"
