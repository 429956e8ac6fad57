#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "platform/file_picker.h"

namespace hv::test {

// Answers each pick with the next scripted path (nothing is a cancel; an empty script cancels too) and
// records the filters it was asked with.
class ScriptedFilePicker final : public FilePicker
{
public:
    struct Ask {
        QString filterName;
        QStringList extensions;
    };

    QCoro::Task<std::optional<QString>> pickOne(QString filterName, QStringList extensions) override
    {
        asked.append(Ask{filterName, extensions});
        if (answers.isEmpty()) {
            co_return std::nullopt;
        }
        co_return answers.takeFirst();
    }

    QList<std::optional<QString>> answers;
    QList<Ask> asked;
};

} // namespace hv::test
