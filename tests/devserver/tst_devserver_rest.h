#pragma once

// The repositories against the development server in this process: each REST operation once, the server's
// refusals read back through ApiError, change lists that follow creates and deletes, the offline login over
// the demo users, and a flight memo dated local midnight (run under two time zones). In four units, so that
// none compiles the codecs of every record: the fixture, the version check, the change lists, the offline
// login and the memo (tst_devserver_rest.cpp); every list and the search (tst_devserver_rest_reads.cpp); the
// address data and its block archive (tst_devserver_rest_addresses.cpp); and the writes the server keeps or
// refuses, with the uploads (tst_devserver_rest_writes.cpp).

#include <chrono>
#include <memory>

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "dev_server.h"
#include "platform/http/transport_error.h"
#include "state/provider_container.h"
#include "state/result.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

namespace devserver_rest_test {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kLimit = 60s;
// Three blocks to each town2 of the demo towns: three cities with three town1s of two town2s, and the
// letter-coded town1 with two; and two to each of the address search's two special town2s.
inline constexpr qsizetype kDemoBlocks = 64;

template <class T>
T run(QCoro::Task<T> task)
{
    return hv::test::awaitTask(std::move(task), kLimit);
}

template <class T>
const hv::TransportError &refusalOf(const hv::Result<T> &result)
{
    if (result.isSuccess()) {
        qFatal("the server accepted what it should refuse");
    }
    return *result.exception();
}

// The body behind an authorised GET, or nothing when the server refused it.
QCoro::Task<QByteArray> download(QUrl url, QByteArray token);

QStringList sorted(QStringList list);

} // namespace devserver_rest_test

class TestDevserverRest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<hv::dev::DevServer> _server;
    std::unique_ptr<hv::ProviderContainer> _container;
    QTemporaryDir _folder;
    hv::test::FakeClock _clock;
    QString _token;

    template <class P>
    auto repo(const P &provider)
    {
        return _container->read(provider);
    }

private slots:
    void init();
    void cleanup();

    void readsEveryList();
    void blockArchiveHoldsEveryBlock();
    void addsGeneratedBlockRows();
    void letterCodedTownPacks();

    void anAttributeWithoutABaseHasNoLocation_data();
    void anAttributeWithoutABaseHasNoLocation();
    void refusesWithTheDocumentedErrors();
    void bulkUploadReadsTheArchive();
    void uploadsAnAttachment_data();
    void uploadsAnAttachment();
    void uploadsReachTheirCaution();

    void checksTheVersion();
    void refusesAVersionCheckWithoutItsParameters_data();
    void refusesAVersionCheckWithoutItsParameters();
    void searchesRendezvousPointsByGroupAndPage();
    void changeListsFollowCreatesAndDeletes();
    void offlineLoginWithADocumentedPassword();
    void memoAtLocalMidnightKeepsItsDate();
};
