#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "library/library.h"

// The popup's transient banners: the undo banner of the last deletion and the notice. At most one
// shows, a new one replaces the other, and each goes kLifetimeMs after it appeared unless a newer
// one came meanwhile. Main thread only; delayed work goes through Clock::current().
class Banners final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 150;
    static constexpr int kDismissAnimationMs = 200;
    static constexpr int kLifetimeMs = 6000;

    // `animationMs` is the owner's animation in force; banners set it around the changes they
    // animate. It must outlive this object.
    explicit Banners(int& animationMs, QObject* parent = nullptr);

    // Present while the undo banner shows; every write notifies.
    const std::optional<Library::Snapshot>& pendingUndo() const { return m_pendingUndo; }
    void setPendingUndo(std::optional<Library::Snapshot> snapshot);

    std::optional<QString> notice() const { return m_notice; }

    // Generation of the banners; a pending dismissal acts only while it still matches.
    qint64 token() const { return m_token; }

    // Shows the notice in place of any banner; the deletion it replaces can no longer be undone.
    void showNotice(const QString& text);
    // Shows the undo banner of a deletion in place of any banner.
    void offerUndo(Library::Snapshot snapshot);
    // Takes both banners away at once, without animation.
    void clear();

Q_SIGNALS:
    void pendingUndoChanged();
    void noticeChanged();

private:
    void setNotice(const std::optional<QString>& notice);
    void startLifetime();

    int& m_animationMs;
    std::optional<Library::Snapshot> m_pendingUndo;
    std::optional<QString> m_notice;
    qint64 m_token = 0;
};
