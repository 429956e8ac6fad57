#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "model/entity/deg_min_sec.h"

namespace hv {

class FocusNode;
class TextController;

// The six boxes of a position typed as degrees, minutes and whole seconds, with their focus nodes. Every
// change of a box is read as a decimal integer (anything else, an overflow included, as nothing) and handed
// to the form's `write`. When a box gains or loses the focus, a value outside its range (degrees of latitude
// 20 to 46, of longitude 122 to 154, minutes and seconds 0 to 59) is dropped: `write` gets nothing and the box
// is emptied. The value tested is the form's, as `read` gives it. Owned by the form's notifier.
class CoordinatePartsController final : public QObject
{
    Q_DISABLE_COPY_MOVE(CoordinatePartsController)

public:
    enum class Part { latitudeDeg, latitudeMin, latitudeSec, longitudeDeg, longitudeMin, longitudeSec };
    static constexpr std::array kParts{Part::latitudeDeg,  Part::latitudeMin,  Part::latitudeSec,
                                       Part::longitudeDeg, Part::longitudeMin, Part::longitudeSec};
    using Read = std::function<std::optional<qint64>(Part)>;
    using Write = std::function<void(Part, std::optional<qint64>)>;

    CoordinatePartsController(Read read, Write write, QObject *parent = nullptr);
    ~CoordinatePartsController() override;

    [[nodiscard]] TextController *box(Part part) const { return _boxes[index(part)]; }
    [[nodiscard]] FocusNode *focusNode(Part part) const { return _nodes[index(part)]; }

    // Sets the six texts from a position (the seconds cut toward zero), as typing them would; a missing
    // position or part gives the empty text.
    void setTexts(const std::optional<DegMinSec> &latitude, const std::optional<DegMinSec> &longitude);

    // The form's field of a part, for the form states that name their parts as the controller does.
    template <class Entity>
    static constexpr std::optional<qint64> Entity::*fieldOf(Part part)
    {
        switch (part) {
        case Part::latitudeDeg:
            return &Entity::latitudeDeg;
        case Part::latitudeMin:
            return &Entity::latitudeMin;
        case Part::latitudeSec:
            return &Entity::latitudeSec;
        case Part::longitudeDeg:
            return &Entity::longitudeDeg;
        case Part::longitudeMin:
            return &Entity::longitudeMin;
        case Part::longitudeSec:
            break;
        }
        return &Entity::longitudeSec;
    }

    // A decimal integer, or nothing for any other text ("007" is 7; the empty text and beyond 64 bits: nothing).
    [[nodiscard]] static std::optional<qint64> readInteger(const QString &text);
    [[nodiscard]] static QString integerText(const std::optional<qint64> &value);
    // Whole seconds, cut toward zero.
    [[nodiscard]] static std::optional<qint64> wholeSecond(const std::optional<double> &second);
    // A focus node over `box` that drops a value outside [lowest, belowHighest) whenever the focus changes.
    static FocusNode *rangeNode(QObject *owner, TextController *box, std::function<std::optional<qint64>()> read,
                                std::function<void()> drop, qint64 lowest, qint64 belowHighest);

private:
    static constexpr std::size_t index(Part part) { return static_cast<std::size_t>(part); }

    Read _read;
    Write _write;
    std::array<TextController *, 6> _boxes{};
    std::array<FocusNode *, 6> _nodes{};
};

} // namespace hv
