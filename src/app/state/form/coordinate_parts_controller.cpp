/*
 * Ties six text boxes to a form that keeps the numbers. Each text change is parsed and passed to
 * the write callback at once, without a range check, so the form can hold an out-of-range number
 * while the user types. The check runs on focus changes and tests the form's number, not the text.
 * Changes made by the form itself reach the boxes only through setTexts.
 */
#include "state/form/coordinate_parts_controller.h"

#include <cmath>
#include <utility>

#include "state/form/focus_node.h"
#include "state/form/text_controller.h"

namespace hv {

namespace {

using Part = CoordinatePartsController::Part;

// Half-open: {20, 47} accepts 46 and refuses 47.
struct Range {
    qint64 lowest;
    qint64 belowHighest;
};

constexpr Range rangeOf(Part part)
{
    switch (part) {
    case Part::latitudeDeg:
        return {20, 47};
    case Part::longitudeDeg:
        return {122, 155};
    default:
        return {0, 60};
    }
}

} // namespace

CoordinatePartsController::CoordinatePartsController(Read read, Write write, QObject *parent)
    : QObject(parent), _read(std::move(read)), _write(std::move(write))
{
    for (const Part part : kParts) {
        auto *box = new TextController(this);
        connect(box, &TextController::textChanged, this, [this, box, part] { _write(part, readInteger(box->text())); });
        const Range range = rangeOf(part);
        _boxes[index(part)] = box;
        _nodes[index(part)] = rangeNode(
            this, box, [this, part] { return _read(part); }, [this, part] { _write(part, std::nullopt); }, range.lowest,
            range.belowHighest);
    }
}

CoordinatePartsController::~CoordinatePartsController() = default;

void CoordinatePartsController::setTexts(const std::optional<DegMinSec> &latitude,
                                         const std::optional<DegMinSec> &longitude)
{
    const DegMinSec lat = latitude.value_or(DegMinSec());
    const DegMinSec lon = longitude.value_or(DegMinSec());
    // Each setText that changes a box calls the write callback before it returns; a box whose text
    // stays the same writes nothing.
    box(Part::latitudeDeg)->setText(integerText(lat.degree));
    box(Part::latitudeMin)->setText(integerText(lat.minute));
    box(Part::latitudeSec)->setText(integerText(wholeSecond(lat.second)));
    box(Part::longitudeDeg)->setText(integerText(lon.degree));
    box(Part::longitudeMin)->setText(integerText(lon.minute));
    box(Part::longitudeSec)->setText(integerText(wholeSecond(lon.second)));
}

std::optional<qint64> CoordinatePartsController::readInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString CoordinatePartsController::integerText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

std::optional<qint64> CoordinatePartsController::wholeSecond(const std::optional<double> &second)
{
    // Converting a non-finite or too large double to qint64 is undefined; below 2^53 the result is
    // exact, so 59.9 gives 59 and -0.5 gives 0.
    if (!second || !std::isfinite(*second) || std::abs(*second) >= static_cast<double>(1LL << 53)) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(*second));
}

FocusNode *CoordinatePartsController::rangeNode(QObject *owner, TextController *box,
                                                std::function<std::optional<qint64>()> read, std::function<void()> drop,
                                                qint64 lowest, qint64 belowHighest)
{
    auto *node = new FocusNode(owner);
    // Both the gain and the loss of the focus check the value.
    connect(node, &FocusNode::focusChanged, owner,
            [box, read = std::move(read), drop = std::move(drop), lowest, belowHighest] {
                const std::optional<qint64> value = read();
                // With no value there is nothing to drop, so unreadable text such as "abc" stays
                // in the box.
                if (!value || (*value >= lowest && *value < belowHighest)) {
                    return;
                }
                // The explicit drop is needed because clearing an already empty box emits no
                // textChanged and so would write nothing.
                drop();
                box->clear();
            });
    return node;
}

} // namespace hv
