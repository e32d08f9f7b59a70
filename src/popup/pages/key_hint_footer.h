#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class KeyHint;
class QHBoxLayout;

// What one key does, as a page's footer lists it.
struct PageHint
{
    QString key;
    QString caption;
    bool operator==(const PageHint&) const = default;
};

// The bar of key hints at the foot of every popup page; `trailing`, when given, sits at its
// right end.
class KeyHintFooter final : public QWidget
{
    Q_OBJECT

public:
    explicit KeyHintFooter(QWidget* parent, QWidget* trailing = nullptr);

    // Shows `hints` in order; the key caps are made again only when the hints change.
    void setHints(const QList<PageHint>& hints);
    QList<PageHint> hints() const;

private:
    QHBoxLayout* m_row;
    QList<KeyHint*> m_views;
};
