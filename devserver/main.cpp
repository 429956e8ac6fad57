// The development server program: prints where it listens, then serves until it is stopped (SIGTERM ends it
// normally).
#include <cstdio>

#include <QCommandLineParser>
#include <QGuiApplication>

#include "dev_server.h"
#include "land_tile_renderer.h"
#include "termination_request.h"

using namespace Qt::StringLiterals;

namespace {

// Gives nullopt when the option is absent and then leaves *ok as it was, so the caller must set it
// to true first. For 70000 the number parses but the range check clears *ok; the value returned is
// then cut to 16 bits (4464) and must not be used.
std::optional<quint16> portOption(const QCommandLineParser &parser, const QCommandLineOption &option, bool *ok)
{
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    const uint port = parser.value(option).toUInt(ok);
    *ok = *ok && port <= 65535;
    return static_cast<quint16>(port);
}

} // namespace

// Collects the options, checks them all together, starts the server and runs the event loop. The
// exit code is 2 for a bad option value, 1 when the server can't start, and otherwise what the
// event loop returns.
int main(int argc, char **argv)
{
    // Land tiles carry text, which needs a GUI application; the server never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor loads the platform plugin that QT_QPA_PLATFORM names, so the variable has to
    // be set before this line.
    QGuiApplication application(argc, argv);
    const hv::dev::DemoAccount demo = hv::dev::DevServer::demoAccount();
    QCommandLineParser parser;
    // All five values go into one arg() call, which replaces the markers in a single pass; a
    // percent sign inside a value is therefore not taken for another marker.
    parser.setApplicationDescription(
        QStringLiteral("Loopback stand-in for the gateway and the authorization server.\n"
                       "Demo account: company ID \"%1\", user ID \"%2\", password \"%3\" (role %4).\n"
                       "Prints one line \"devserver: listening on http://127.0.0.1:<port>\" for the gateway, "
                       "then one for the authorization server.\n"
                       "Land tiles are drawn from OpenStreetMap data (%5), available under the Open Database "
                       "License (ODbL); tools/map-data prepares the file for --land-data.")
            .arg(demo.companyId, demo.userId, demo.password, demo.role, hv::dev::LandTileRenderer::credit()));
    parser.addHelpOption();
    // The two port options get no default value here: absence reaches the server as nullopt, which
    // differs from an explicit 0 (any free port).
    const QCommandLineOption gatewayPort(u"port"_s, u"Gateway port (default: the build settings'; 0: any free)"_s,
                                         u"port"_s);
    const QCommandLineOption authPort(u"auth-port"_s,
                                      u"Authorization server port (default: the build settings'; 0: any)"_s, u"port"_s);
    const QCommandLineOption appVersion(u"app-version"_s,
                                        u"Version the version check reports (default: this build's)"_s, u"version"_s);
    // Options with a default value need no isSet() check later: value() returns the default text,
    // which goes through the same number parsing as typed input.
    const QCommandLineOption rpCount(u"rp-count"_s, u"Rendezvous points in the change list (default: 100)"_s,
                                     u"count"_s, u"100"_s);
    const QCommandLineOption seed(u"seed"_s, u"Seed of the generated data (default: 1)"_s, u"seed"_s, u"1"_s);
    const QCommandLineOption blockRows(u"block-rows"_s,
                                       u"Generated rows in the address-block archive besides the demo blocks "
                                       u"(default: 0)"_s,
                                       u"count"_s, u"0"_s);
    const QCommandLineOption rpFiles(u"rp-files"_s,
                                     u"At most this many attachments to a generated rendezvous point, 0 to 3 "
                                     u"(default: 3)"_s,
                                     u"count"_s, u"3"_s);
    const QCommandLineOption block1DiffRows(u"block1-diff-rows"_s,
                                            u"Generated changed blocks in the block change list besides the stored "
                                            u"ones (default: 0)"_s,
                                            u"count"_s, u"0"_s);
    // No default value is set, because the default depends on another option, --land-data; it is
    // worked out after parsing.
    const QCommandLineOption tileStyle(u"tile-style"_s,
                                       u"Map tiles: pattern (colour and z/x/y), coded (one colour: R = x, G = y, "
                                       u"B = 20 (z - 5), each mod 256) or land (land over sea from --land-data) "
                                       u"(default: land with --land-data, else pattern)"_s,
                                       u"style"_s);
    const QCommandLineOption landData(
        u"land-data"_s, u"Prepared land data file for land tiles (written by coastline_converter)"_s, u"file"_s);
    const QCommandLineOption memoHistory(u"memo-history"_s,
                                         u"Past flight memos of the demo base, one a day before today (default: 3)"_s,
                                         u"count"_s, u"3"_s);
    const QCommandLineOption bulkUploadLimit(u"bulk-upload-limit"_s,
                                             u"Largest bulk-registration zip taken, in bytes (default: 1073741824)"_s,
                                             u"bytes"_s, u"1073741824"_s);
    parser.addOptions({gatewayPort, authPort, appVersion, rpCount, seed, blockRows, rpFiles, block1DiffRows, tileStyle,
                       landData, memoHistory, bulkUploadLimit});
    // Ends the program itself for --help or an unknown option, so the code below sees only options
    // added above.
    parser.process(application);

    hv::dev::DevServerOptions options;
    // One flag for each number: every conversion overwrites the flag it is given, so a shared one
    // would keep only the last result and hide earlier failures.
    bool gatewayOk = true;
    bool authOk = true;
    bool countOk = true;
    bool seedOk = true;
    bool blockRowsOk = true;
    bool rpFilesOk = true;
    bool diffRowsOk = true;
    bool memoHistoryOk = true;
    bool bulkLimitOk = true;
    options.gatewayPort = portOption(parser, gatewayPort, &gatewayOk);
    options.authServerPort = portOption(parser, authPort, &authOk);
    options.appVersion = parser.value(appVersion);
    options.rendezvousPointCount = parser.value(rpCount).toInt(&countOk);
    options.seed = parser.value(seed).toUInt(&seedOk);
    options.blockRows = parser.value(blockRows).toLongLong(&blockRowsOk);
    options.rendezvousPointFiles = parser.value(rpFiles).toInt(&rpFilesOk);
    options.block1DiffRows = parser.value(block1DiffRows).toLongLong(&diffRowsOk);
    options.landDataPath = parser.value(landData);
    options.memoHistory = parser.value(memoHistory).toInt(&memoHistoryOk);
    // Read as 64 bits, since a limit above 2147483647 bytes would not fit an int; the default is
    // 1024^3.
    options.bulkUploadLimit = parser.value(bulkUploadLimit).toLongLong(&bulkLimitOk);
    // Optional so that an unknown style name can be told from a real style: an empty value fails
    // the check below.
    std::optional<hv::dev::TileStyle> style =
        options.landDataPath.isEmpty() ? hv::dev::TileStyle::pattern : hv::dev::TileStyle::land;
    if (parser.isSet(tileStyle)) {
        style = hv::dev::tileStyleFromName(parser.value(tileStyle));
    }
    // The fallback only fills the field. When style is empty, styleOk is false and the program
    // ends before the server sees these options.
    options.tileStyle = style.value_or(hv::dev::TileStyle::pattern);
    // Land tiles need a data file, so "--tile-style land" without --land-data is refused, while
    // "--tile-style pattern" together with --land-data is accepted.
    const bool styleOk = style && (style != hv::dev::TileStyle::land || !options.landDataPath.isEmpty());
    // Signs are checked apart from the flags, because "-1" converts without error. The upper limit
    // of 3 files matches the most that files() in rendezvous_point_generator.cpp draws for one
    // point.
    if (!gatewayOk || !authOk || !countOk || !seedOk || !blockRowsOk || !rpFilesOk || !diffRowsOk || !memoHistoryOk ||
        !bulkLimitOk || !styleOk || options.memoHistory < 0 || options.rendezvousPointCount < 0 ||
        options.blockRows < 0 || options.rendezvousPointFiles < 0 || options.rendezvousPointFiles > 3 ||
        options.block1DiffRows < 0 || options.bulkUploadLimit < 0) {
        std::fprintf(stderr, "devserver: invalid option value\n");
        return 2;
    }

    // Declared after the application object, so it is destroyed before it when main returns.
    hv::dev::DevServer server;
    if (!server.start(options)) {
        std::fprintf(stderr, "devserver: %s\n", qUtf8Printable(server.errorString()));
        return 1;
    }
    // The ports are asked of the started server, not taken from the options, which may hold 0 or
    // nothing. The gateway's line comes first, as the help text promises; the two lines are
    // otherwise alike, so a reader can tell them apart only by order.
    std::printf("devserver: listening on http://127.0.0.1:%u\n", server.gatewayPort());
    std::printf("devserver: listening on http://127.0.0.1:%u\n", server.authServerPort());
    // Standard output is usually buffered in blocks when it goes to a pipe; without the flush, a
    // program waiting for these lines might not see them while the server runs.
    std::fflush(stdout);
    // Ended from outside, the server still runs its destructors (and the sanitizers' leak check).
    QuitOnTerminationRequest([] { QCoreApplication::quit(); });
    return QGuiApplication::exec();
}
