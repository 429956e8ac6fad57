#pragma once

class QVBoxLayout;
class QWidget;

namespace hv {

// The two layouts of a menu column, filled by its owner.
struct MenuColumn {
    QVBoxLayout *entries; // below the header
    QVBoxLayout *foot;    // at the bottom
};

// Lays out the column of the extended menu and of the management frame: a header 88 px high with `leading`
// (if any) and the product logo 32 px high (a tap on it does nothing), the entries, free space, and the foot.
// Rows keep clear of the column's right edge; their markers sit on its left edge.
MenuColumn layOutMenuColumn(QWidget *column, QWidget *leading = nullptr);

} // namespace hv
