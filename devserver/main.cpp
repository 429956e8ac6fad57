// The development server program: prints its ports, then serves until it is stopped.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "dev_server.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption gatewayPort(QStringLiteral("gateway-port"), QStringLiteral("Gateway port (0: any)"),
                                         QStringLiteral("port"));
    const QCommandLineOption authPort(QStringLiteral("auth-port"), QStringLiteral("Authorization server port"),
                                      QStringLiteral("port"));
    parser.addOption(gatewayPort);
    parser.addOption(authPort);
    parser.process(application);

    hv::dev::DevServerPorts ports;
    if (parser.isSet(gatewayPort)) {
        ports.gateway = static_cast<quint16>(parser.value(gatewayPort).toUShort());
    }
    if (parser.isSet(authPort)) {
        ports.authServer = static_cast<quint16>(parser.value(authPort).toUShort());
    }
    hv::dev::DevServer server;
    if (!server.start(ports)) {
        std::fprintf(stderr, "devserver: %s\n", qUtf8Printable(server.errorString()));
        return 1;
    }
    std::printf("devserver: gateway=%u auth=%u\n", server.gatewayPort(), server.authServerPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
