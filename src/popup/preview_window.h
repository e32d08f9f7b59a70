#pragma once

#include <QString>
#include <QWidget>

class QStackedLayout;

// A quick look at a file: images, text and PDF in place; anything else by name and size with
// a button that opens it. Space and Esc close it.
class PreviewWindow final : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { image, text, pdf, other };

    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void showFile(const QString& path);
    QString file() const { return m_path; }
    Kind kind() const { return m_kind; }

    // How a file is shown, from its content type.
    static Kind kindFor(const QString& path);

Q_SIGNALS:
    // The preview went away (closed or hidden).
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeContent(const QString& path);

    QString m_path;
    Kind m_kind = Kind::other;
    QWidget* m_content = nullptr;
};
