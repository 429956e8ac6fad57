#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QString>
#include <QStringList>

#include "common/util/record.h"

namespace hv {

// One faulty cell of RP.csv.
struct ErrorColumn final {
    QString column{};
    QString value{};
    QString errorMessage{};

    static constexpr std::string_view typeName = "ErrorColumn";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ErrorColumn::column, "column"), field(&ErrorColumn::value, "value"),
                          field(&ErrorColumn::errorMessage, "errorMessage")};
    }
};

// One faulty row of RP.csv.
struct ErrorRow final {
    qint64 row = 0;
    qint64 amountOfErrorColumns = 0;
    ConstList<ErrorColumn> errorColumns{};

    static constexpr std::string_view typeName = "ErrorRow";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ErrorRow::row, "row"), field(&ErrorRow::amountOfErrorColumns, "amountOfErrorColumns"),
                          field(&ErrorRow::errorColumns, "errorColumns")};
    }

    // "3行目 GPS番号, RP名称": the row, then the faulty column names; "3行目 " without columns.
    [[nodiscard]] QString buildErrorColumns() const;
};

// The faulty rows of a DataError; amountOfErrors is the server's count, not the number of rows.
struct ErrorData final {
    qint64 amountOfErrors = 0;
    ConstList<ErrorRow> dataErrors{};

    static constexpr std::string_view typeName = "ErrorData";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ErrorData::amountOfErrors, "amountOfErrors"),
                          field(&ErrorData::dataErrors, "dataErrors")};
    }

    // One line per faulty row, in order.
    [[nodiscard]] QStringList buildErrorMessages() const;
};

// One entry of a refused upload's error body; the server's message is not shown.
struct UploadErrorResultEntities final {
    QString code{};
    QString message{};
    std::optional<ErrorData> additionalInfo{};

    static constexpr std::string_view typeName = "UploadErrorResultEntities";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&UploadErrorResultEntities::code, "code"),
                          field(&UploadErrorResultEntities::message, "message"),
                          field(&UploadErrorResultEntities::additionalInfo, "additionalInfo")};
    }
};

// The error body of a refused upload (status 400).
struct ApiUploadErrorResultEntities final {
    ConstList<UploadErrorResultEntities> errors{};

    static constexpr std::string_view typeName = "ApiUploadErrorResultEntities";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&ApiUploadErrorResultEntities::errors, "errors")}; }
};

} // namespace hv
