#pragma once

#include <map>

#include "platform/global_shortcuts.h"

// Stands in for the system in tests: keeps what is grabbed, refuses on demand, and presses
// shortcuts by id.
class FakeGlobalShortcuts final : public GlobalShortcuts
{
public:
    FakeGlobalShortcuts() { GlobalShortcuts::setCurrent(this); }
    ~FakeGlobalShortcuts() override { GlobalShortcuts::setCurrent(nullptr); }

    // When set, every grab fails with this text, as when another program holds the keys.
    QString refusal;

    bool grab(int id, QKeyCombination combination) override
    {
        if (!refusal.isEmpty()) {
            setErrorString(refusal);
            return false;
        }
        for (const auto& [other, held] : grabs) {
            if (held == combination) {
                setErrorString(QStringLiteral("already one of Tovra's shortcuts"));
                return false;
            }
        }
        grabs[id] = combination;
        setErrorString(QString());
        return true;
    }
    void release(int id) override { grabs.erase(id); }

    // `time` stands for the X server time of the key press.
    void press(int id, quint32 time = 0)
    {
        setLastEventTime(time);
        Q_EMIT activated(id);
    }

    std::map<int, QKeyCombination> grabs;
};
