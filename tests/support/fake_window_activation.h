#pragma once

#include <utility>
#include <vector>

#include "platform/window_activation.h"

// Stands in for the window manager in tests: keeps every activation it is asked for.
class FakeWindowActivator final : public WindowActivator
{
public:
    FakeWindowActivator() { WindowActivator::setCurrent(this); }
    ~FakeWindowActivator() override { WindowActivator::setCurrent(nullptr); }

    void activate(QWindow* window, const UserActivation& activation) override
    {
        requests.emplace_back(window, activation);
    }

    std::vector<std::pair<QWindow*, UserActivation>> requests;
};
