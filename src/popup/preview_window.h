#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class GlassCard;
class QLabel;

// Where and how large the preview is, from what its content would like and the room it has.
namespace PreviewLayout {

// `wanted` shrunk to fit `room` keeping its aspect ratio; never enlarged.
QSize fitted(const QSize& wanted, const QSize& room);
// A frame of at most `available`'s size, centred over `over` and moved inside `available`.
QRect frame(const QSize& wanted, const QRect& over, const QRect& available);

} // namespace PreviewLayout

// A quick look at a file in the popup's dark look: images, text and PDF in place; anything else
// by name and size with a button that opens it. Space and Esc close it.
class PreviewWindow final : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { image, text, pdf, other };

    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Shows the file centred over `over` (the popup's frame), inside `available` (its screen's
    // available area).
    void showFile(const QString& path, const QRect& over, const QRect& available);
    QString file() const { return m_path; }
    Kind kind() const { return m_kind; }
    QWidget* content() const { return m_content; }

    // How a file is shown, from its content type.
    static Kind kindFor(const QString& path);

Q_SIGNALS:
    // The preview went away (closed or hidden).
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void discardContent();
    // The content and the size it would like, for a content area of at most `room`.
    QWidget* makeContent(const QString& path, const QSize& room, QSize& wanted);

    QString m_path;
    Kind m_kind = Kind::other;
    GlassCard* m_card = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    QWidget* m_content = nullptr;
};
