#pragma once

#include <QStringView>

// Every key of the preference store, and the one key of secure storage. Stored data carries these
// spellings, so they never change ("tonw2_updated_at" included).
namespace hv::PreferenceKey {

// Session: "role", "expires_in", "account_attributes" and "offline_em_login_time" go at logout; the company
// and user IDs stay so that the login form can offer them again.
inline constexpr QStringView kCompanyId = u"company_id";
inline constexpr QStringView kUserId = u"user_id";
inline constexpr QStringView kRole = u"role";
inline constexpr QStringView kExpiresIn = u"expires_in"; // integer, seconds; written, never read
inline constexpr QStringView kAccountAttributes = u"account_attributes";
inline constexpr QStringView kOfflineEmLoginTime = u"offline_em_login_time";
// Left in the preferences by earlier versions; moved to secure storage at start and never written again.
inline constexpr QStringView kLegacyAccessToken = u"access_token";

// Local database.
inline constexpr QStringView kDidSetupLocalDb = u"did_setup_local_db";
inline constexpr QStringView kLocalDbUpdatedAt = u"local_db_updated_at";
inline constexpr QStringView kDbVersion = u"db_version";
inline constexpr QStringView kCleanupOldBlock1Id = u"cleanup_old_block1_id";
inline constexpr QStringView kBlock1LatestUpdatedAt = u"block1LatestUpdatedAt";
inline constexpr QStringView kBlock1NowPage = u"block1NowPage"; // integer; only through getInt/setInt

// The time up to which each collection has been brought from the server.
inline constexpr QStringView kPrefectureUpdatedAt = u"prefecture_updated_at";
inline constexpr QStringView kCityUpdatedAt = u"city_updated_at";
inline constexpr QStringView kTown1UpdatedAt = u"town1_updated_at";
inline constexpr QStringView kTown2UpdatedAt = u"tonw2_updated_at";
inline constexpr QStringView kBlock1UpdatedAt = u"block1_updated_at";
inline constexpr QStringView kLocationUpdatedAt = u"location_updated_at";
inline constexpr QStringView kLocationGroupUpdatedAt = u"location_group_updated_at";
inline constexpr QStringView kFlightMemosUpdatedAt = u"flight_memos_updated_at";
inline constexpr QStringView kCautionUpdatedAt = u"caution_updated_at";
inline constexpr QStringView kRendezvousPointUpdatedAt = u"rendezvous_point_updated_at";

// Secure storage, not the preference store: the access token.
inline constexpr QStringView kSecureAccessToken = u"access_token";

} // namespace hv::PreferenceKey
