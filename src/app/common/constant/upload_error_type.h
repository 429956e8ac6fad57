#pragma once

#include <array>

#include <QStringView>

#include "common/util/enum_table.h"

namespace hv {

// Why a bulk registration was refused, each with the message the registration screen shows.
enum class UploadErrorType {
    uploadFileTooLarge,
    uploadFileFormatIsError,
    noRpCsv,
    thereAreMultipleRpCsvs,
    noDataInCsv,
    dataError,
    otherError,
};

constexpr auto enumTable(UploadErrorType)
{
    using E = EnumEntry<UploadErrorType>;
    return std::array{
        E{UploadErrorType::uploadFileTooLarge, u"uploadFileTooLarge", u"UploadFileTooLarge",
          u"ファイルサイズが1GBを超えるためアップロードできません。"},
        E{UploadErrorType::uploadFileFormatIsError, u"uploadFileFormatIsError", u"UploadFileFormatIsError",
          u"ZIPファイルをアップロードしてください。"},
        E{UploadErrorType::noRpCsv, u"noRpCsv", u"NoRpCsv",
          u"ZIPファイル内に RP.csv が見つかりませんでした。\n修正の上、再度一括登録してください。"},
        E{UploadErrorType::thereAreMultipleRpCsvs, u"thereAreMultipleRpCsvs", u"ThereAreMultipleRpCsvs",
          u"ZIPファイル内に RP.csv が複数見つかりました。\n修正の上、再度一括登録してください。"},
        E{UploadErrorType::noDataInCsv, u"noDataInCsv", u"NoDataInCsv",
          u"RP.csv内にデータがありません。\n修正の上、再度一括登録してください。"},
        E{UploadErrorType::dataError, u"dataError", u"DataError",
          u"次のデータでエラーが発生しました。\n修正の上、再度一括登録してください。"},
        // No code: every code the table does not list gives this value.
        E{UploadErrorType::otherError,
          u"otherError",
          {},
          u"データの記録に失敗しました。\nネットワークを確認して再試行してください。"},
    };
}

constexpr QStringView enumTypeName(UploadErrorType)
{
    return u"UploadErrorType";
}

// The message the registration screen shows for the kind.
[[nodiscard]] constexpr QStringView message(UploadErrorType type)
{
    return enumEntry(type)->label;
}

// The kind of a server error code, compared exactly; any other code gives otherError.
[[nodiscard]] inline UploadErrorType uploadErrorTypeFrom(QStringView code)
{
    return enumFromCode(code, UploadErrorType::otherError);
}

} // namespace hv
