#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace hv::dev {

// A user the token endpoint accepts. One per role code; the passwords are development data, listed in
// devserver/README.md.
struct DemoUser {
    QString companyId{};
    QString userId{};
    QString password{};
    QString role{};
};

// An offline-login user: the server keeps only the salt and the hash of the password.
struct DemoEmergencyUser {
    QString companyId{};
    QString userId{};
    QString password{};
    QString salt{};
};

[[nodiscard]] QList<DemoUser> demoUsers();
[[nodiscard]] QList<DemoEmergencyUser> demoEmergencyUsers();
// The user with exactly these credentials, or none.
[[nodiscard]] std::optional<DemoUser> findDemoUser(const QString &companyId, const QString &userId,
                                                   const QString &password);

// PBKDF2-HMAC-SHA256, 100,000 iterations, over UTF-8(password) followed by the plain development pepper,
// salted with UTF-8(salt); padded Base64. Empty when the tree has no development pepper.
[[nodiscard]] QString offlineLoginHash(const QString &password, const QString &salt);

// Distinct, increasing change times: a tie with the last one moves on by one millisecond.
class ChangeClock final
{
public:
    QDateTime stamp();
    // The last time handed out; invalid before the first.
    [[nodiscard]] QDateTime last() const { return _last; }

private:
    QDateTime _last;
};

// ISO-8601 with milliseconds in +09:00, as the server writes latestUpdatedAt.
[[nodiscard]] QString changeTimeText(const QDateTime &time);
// updatedAt as clients send it back: that form (any offset), or zone-less "yyyy-MM-dd HH:mm:ss.zzz" or
// "yyyy-MM-ddTHH:mm:ss.zzz" read as local time. None for anything else.
[[nodiscard]] std::optional<QDateTime> parseChangeTime(const QString &text);

// One collection of records with their change times and the ids of deleted ones.
class ChangeTracked final
{
public:
    ChangeTracked(QString idKey, ChangeClock *clock) : _idKey(std::move(idKey)), _clock(clock) {}

    [[nodiscard]] const QString &idKey() const { return _idKey; }
    // Creates or replaces the record under its id.
    void put(const QJsonObject &record);
    // False when no record has the id.
    bool remove(const QJsonValue &id);
    [[nodiscard]] std::optional<QJsonObject> find(const QJsonValue &id) const;
    // In id order.
    [[nodiscard]] QList<QJsonObject> all() const;
    // One more than the largest numeric id.
    [[nodiscard]] qint64 nextId() const;
    // The time of the last put or remove; invalid before the first.
    [[nodiscard]] QDateTime latest() const { return _latest; }

    struct Changes {
        QList<QJsonObject> records;
        QJsonArray deletedIds;
        QDateTime latest;
    };
    // Everything changed after the time; everything for none.
    [[nodiscard]] Changes changedSince(const std::optional<QDateTime> &since) const;

private:
    struct Entry {
        QJsonObject record;
        QDateTime changedAt;
    };
    [[nodiscard]] static QString keyOf(const QJsonValue &id);

    QString _idKey;
    ChangeClock *_clock;
    std::map<QString, Entry> _records;
    std::map<QString, std::pair<QJsonValue, QDateTime>> _deleted;
    QDateTime _latest;
};

// Changed blocks that the block change list serves after the stored ones without the store holding them:
// rows of generatedBlockRows (the codes of the archive's generated rows) placed from another seed, all
// changed at one time. The route makes them a page at a time.
struct GeneratedBlockChanges {
    qint64 count = 0;
    quint32 seed = 0;
    QDateTime changedAt{};
};

// The company "demo": its users, bases, groups, attributes, links, rendezvous points, cautions, flight memos
// and an address hierarchy of two prefectures down to blocks, with one town of letter-coded town and block
// codes (town1 13201A12). The same options give the same data. rendezvousPointFiles cuts each generated
// point's attachments to at most that many; memoHistory is the number of the demo base's past flight memos.
struct DemoData {
    DemoData(int rendezvousPointCount, quint32 seed, const QString &fileOrigin, int rendezvousPointFiles = 3,
             int memoHistory = 3);

    ChangeClock clock;
    ChangeTracked users{QStringLiteral("userId"), &clock};
    ChangeTracked emergencyUsers{QStringLiteral("userId"), &clock};
    ChangeTracked links{QStringLiteral("userId"), &clock};
    ChangeTracked attributes{QStringLiteral("accountAttributeId"), &clock};
    ChangeTracked locations{QStringLiteral("locationId"), &clock};
    ChangeTracked locationGroups{QStringLiteral("locationGroupId"), &clock};
    ChangeTracked rendezvousPoints{QStringLiteral("rendezvousPointId"), &clock};
    ChangeTracked cautions{QStringLiteral("cautionId"), &clock};
    ChangeTracked flightMemos{QStringLiteral("flightMemoId"), &clock};
    ChangeTracked prefectures{QStringLiteral("prefectureCode"), &clock};
    ChangeTracked cities{QStringLiteral("cityCode"), &clock};
    ChangeTracked town1s{QStringLiteral("town1Code"), &clock};
    ChangeTracked town2s{QStringLiteral("town2Code"), &clock};
    ChangeTracked block1s{QStringLiteral("block1Code"), &clock};
    // The passwords of accounts registered or changed through /v1/user, by user ID; the token endpoint
    // accepts them beside the demo users. Never listed.
    std::map<QString, QString> passwords;
    // Fire headquarters per prefecture code.
    std::map<QString, QStringList> fireHeadquartersByPrefecture;
    QString fileOrigin;
    quint32 seed = 1;
    // Attachment bytes given through /_dev/changes, by "<fileId>.<extension>"; other files are generated.
    std::map<QString, QByteArray> attachmentBodies;
    // The files sent to file/upload, by their id "up-<n>", served under that id with the extension of the
    // name they were sent with. At most kUploadBudget bytes are kept, the oldest dropped first.
    struct Upload {
        QByteArray bytes;
        QString fileName;
        int fileType = 0;
    };
    static constexpr qint64 kUploadBudget = 256LL * 1024 * 1024;
    std::map<QString, Upload> uploads;
    QStringList uploadOrder;
    qint64 uploadedBytes = 0;
    qint64 lastUploadId = 0;
    // How many blocks /_dev/changes has generated in each prefecture (1 to 47), so that the next ones get
    // new codes.
    std::map<int, qint64> generatedBlocksByPrefecture;
    GeneratedBlockChanges generatedBlockChanges;

    // A base as attributes embed it; null for none (id 0) or one that is gone.
    [[nodiscard]] QJsonValue locationJson(qint64 locationId) const;
    // A group with its bases in full.
    [[nodiscard]] QJsonObject groupJson(const QJsonObject &stored) const;
    // An attribute with its base and groups in full.
    [[nodiscard]] QJsonObject attributeJson(const QJsonObject &stored) const;

private:
    void addLetterCodedTown();
    // Address rows for the address search's special cases: missing rubies and points, voiced and digit-led
    // rubies, the placeholder names, a lone nameless town2.
    void addAddressShowcase();
};

} // namespace hv::dev
