#pragma once

#include <memory>

#include <QMimeData>

#include "platform/pasteboard.h"

// An in-process pasteboard; `acceptWrites` false makes every write fail.
class FakePasteboard final : public Pasteboard
{
public:
    const QMimeData* contents() const override
    {
        return m_data && !m_data->formats().isEmpty() ? m_data.get() : nullptr;
    }

    bool write(QMimeData* data) override
    {
        m_data.reset(data);
        ++writes;
        return acceptWrites;
    }

    // Test set-up: replaces the contents without counting as a program write.
    void set(QMimeData* data) { m_data.reset(data); }
    QMimeData* data() { return m_data.get(); }

    bool acceptWrites = true;
    int writes = 0;

private:
    std::unique_ptr<QMimeData> m_data;
};
