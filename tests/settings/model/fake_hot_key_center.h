/*
 * Takes the place of the platform HotKeyCenter in tests. It makes itself the current center while
 * it lives, keeps handlers in install order and keeps registrations by reference number. Both
 * kinds of reference come from one counter. Setting installStatus or registerStatus makes the
 * matching call fail with that status and record nothing. press() replays a hot-key press through
 * the installed handlers.
 */
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "platform/hot_key_center.h"

// Records registrations and lets a test press hot keys; statuses can be forced.
class FakeHotKeyCenter final : public HotKeyCenter
{
public:
    struct Registration {
        std::uint32_t keyCode;
        std::uint32_t carbonModifiers;
        std::uint32_t id;
    };

    FakeHotKeyCenter() { HotKeyCenter::setCurrent(this); }
    // Sets the current center to null without checking that this object is still the one
    // registered.
    ~FakeHotKeyCenter() override { HotKeyCenter::setCurrent(nullptr); }

    int installStatus = noErr;
    int registerStatus = noErr;

    int installHandler(Handler handler, std::uint64_t* handlerRef) override
    {
        if (installStatus != noErr)
            return installStatus;
        *handlerRef = m_nextRef++;
        handlers.emplace_back(*handlerRef, std::move(handler));
        return noErr;
    }
    void removeHandler(std::uint64_t handlerRef) override
    {
        std::erase_if(handlers, [&](const auto& e) { return e.first == handlerRef; });
    }
    int registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id,
                       std::uint64_t* hotKeyRef) override
    {
        if (registerStatus != noErr)
            return registerStatus;
        // A second registration of the same key code and modifiers gets hotKeyExists, whatever its
        // id.
        for (const auto& [ref, r] : registrations)
            if (r.keyCode == keyCode && r.carbonModifiers == carbonModifiers)
                return hotKeyExists;
        *hotKeyRef = m_nextRef++;
        registrations[*hotKeyRef] = {keyCode, carbonModifiers, id};
        return noErr;
    }
    void unregisterHotKey(std::uint64_t hotKeyRef) override { registrations.erase(hotKeyRef); }

    // Offers the press to every handler in turn, as the platform does; returns the answers.
    std::vector<bool> press(std::uint32_t id)
    {
        std::vector<bool> answers;
        // Iterating over a copy lets a handler install or remove handlers during the press. One
        // removed by an earlier handler is then skipped, and one added during the press is not
        // offered.
        const auto snapshot = handlers;
        for (const auto& [ref, handler] : snapshot) {
            const bool stillInstalled = std::any_of(handlers.begin(), handlers.end(),
                                                    [&](const auto& e) { return e.first == ref; });
            if (!stillInstalled)
                continue;
            const bool handled = handler(id);
            answers.push_back(handled);
            // The first handler that returns true ends the press. For handlers answering false,
            // true, false, the result is {false, true}.
            if (handled)
                break;
        }
        return answers;
    }

    std::vector<std::pair<std::uint64_t, Handler>> handlers;
    std::map<std::uint64_t, Registration> registrations;

private:
    // Starting at 1 and shared by handlers and hot keys, so no reference is 0 and no two
    // references are the same.
    std::uint64_t m_nextRef = 1;
};
