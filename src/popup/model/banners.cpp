/*
 * Keeps at most one banner: showing either one clears the other inside an AnimationScope, so views
 * reading the shared duration in the change signals see kAnimationMs. Each show then arms a
 * kLifetimeMs dismissal that runs with kDismissAnimationMs.
 */
#include "popup/model/banners.h"

#include "platform/clock.h"
#include "popup/model/animation_scope.h"

Banners::Banners(int& animationMs, QObject* parent) : QObject(parent), m_animationMs(animationMs) {}

void Banners::setPendingUndo(std::optional<Library::Snapshot> snapshot)
{
    m_pendingUndo = std::move(snapshot);
    Q_EMIT pendingUndoChanged();
}

void Banners::setNotice(const std::optional<QString>& notice)
{
    // Equal values emit nothing, so clearing an absent notice stays silent; pendingUndo, by
    // contrast, notifies on every write.
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void Banners::showNotice(const QString& text)
{
    {
        AnimationScope animation(m_animationMs, kAnimationMs);
        setNotice(text);
        setPendingUndo(std::nullopt);
    }
    startLifetime();
}

void Banners::offerUndo(Library::Snapshot snapshot)
{
    {
        AnimationScope animation(m_animationMs, kAnimationMs);
        setPendingUndo(std::move(snapshot));
        setNotice(std::nullopt);
    }
    startLifetime();
}

void Banners::clear()
{
    setPendingUndo(std::nullopt);
    setNotice(std::nullopt);
}

void Banners::startLifetime()
{
    // Older scheduled dismissals keep older tokens and return without effect, so a banner shown 5
    // s after another still stays its full 6 s.
    const qint64 token = ++m_token;
    Clock::current().schedule(kLifetimeMs, this, [this, token] {
        if (m_token != token)
            return;
        AnimationScope animation(m_animationMs, kDismissAnimationMs);
        clear();
    });
}
