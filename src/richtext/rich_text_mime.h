#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QMimeData>
#include <QString>

// What a copy of a rich text item offers: plain text, its stored RTF, and HTML made from the
// same document for programs that paste rich text only as HTML.
//
// Making the HTML of a long text takes a while, so it is made in the background as soon as the
// data is made, and once per RTF: the same RTF copied again reuses the result. A program that
// asks for the HTML before it is ready never holds the UI thread for long: after a short wait
// it is answered with the plain text as HTML, and a later paste gets the formatted HTML.
class RichTextMimeData final : public QMimeData
{
public:
    // How long a request for the HTML may wait for it before the plain text answers.
    static constexpr int kHtmlWaitMs = 20;

    // Made on the thread whose event loop runs the program (the background work reports there).
    RichTextMimeData(const QString& plainText, const QByteArray& rtf);
    ~RichTextMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // Whether the HTML is made.
    bool htmlReady() const;
    // The HTML, waiting up to `waitMs` for it; none when not made by then. Empty when the RTF
    // does not read.
    std::optional<QString> html(int waitMs) const;

    struct Job;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray m_rtf;
    std::shared_ptr<Job> m_html;
};
