/*
 * Draws the state of a database load as one icon above a column of check rows. A constant table
 * ties each label and check name to the state flag it shows, and both the constructor and setState
 * walk that table by index, so row i belongs to entry i. Later changes go through setState, which
 * switches what is visible and builds no widgets.
 */
#include "ui/common/local_db/loading_content.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/common/circular_progress_indicator.h"
#include "ui/common/local_db/loading_row.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kStatusSize = 48;
constexpr int kStatusGap = 16;
constexpr int kLoadingContentRowSpacing = 8;

struct RowKind {
    const char16_t *label;
    // Pointer to a member, read as `state.*row.loaded`, so one loop can serve all five flags.
    bool SetupLocalDbState::*loaded;
    const char16_t *key;
};

// In the order the dialog lists them.
constexpr std::array<RowKind, 5> kRows{{
    {u"アカウント設定情報", &SetupLocalDbState::didSetupSettings, u"accountRow"},
    {u"住所マスタ", &SetupLocalDbState::didSetupAddress, u"addressRow"},
    {u"RPデータ", &SetupLocalDbState::didSetupRendezvousPoint, u"rpRow"},
    {u"注意情報", &SetupLocalDbState::didSetupCautions, u"cautionRow"},
    {u"運航管理データ", &SetupLocalDbState::didSetupFlightMemo, u"flightMemoRow"},
}};

} // namespace

LoadingContent::LoadingContent(const SetupLocalDbState &state, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *status = new QWidget;
    status->setFixedSize(kStatusSize, kStatusSize);
    _status = new QStackedLayout(status);
    _finished = LoadingRow::checkImage(kStatusSize);
    _finished->setObjectName(u"finishedCheckImage"_s);
    _status->addWidget(_finished);
    _spinner = new CircularProgressIndicator;
    _spinner->setFixedSize(kStatusSize, kStatusSize);
    _status->addWidget(_spinner);
    column->addWidget(status, 0, Qt::AlignHCenter);
    column->addSpacing(kStatusGap);

    // The rows share their left edge; the block as a whole sits centred under the icon.
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(kLoadingContentRowSpacing);
    // The table and _rows both hold five entries. A sixth entry in the table alone would make
    // `_rows.at(5)` throw, so change both sizes together.
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const RowKind &row = kRows.at(i);
        _rows.at(i) = new LoadingRow(QString::fromUtf16(row.label), state.*row.loaded, QString::fromUtf16(row.key));
        rowColumn->addWidget(_rows.at(i));
    }
    column->addWidget(rows, 0, Qt::AlignHCenter);

    // A stacked layout starts on the first widget added, here the check image, so an unfinished
    // load needs this call to bring up the spinner.
    setState(state);
}

LoadingContent::~LoadingContent() = default;

void LoadingContent::setState(const SetupLocalDbState &state)
{
    _state = state;
    // The icon follows didSetupAllData alone: with all five row flags set and that one still
    // false, the spinner stays.
    _status->setCurrentWidget(state.didSetupAllData ? _finished : _spinner);
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        _rows.at(i)->setLoaded(state.*kRows.at(i).loaded);
    }
}

} // namespace hv
