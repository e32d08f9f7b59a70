#pragma once

#include <future>

#include <QByteArray>
#include <QMimeData>
#include <QString>

// What a copy of a rich text item offers: plain text, its stored RTF, and HTML made from the
// same document for programs that paste rich text only as HTML.
//
// Making the HTML of a long text takes a while, so it is made on a worker thread as soon as
// the data is made, and once per RTF: the same RTF copied again reuses the result. A program
// that asks for the HTML before it is ready waits for that one conversion.
class RichTextMimeData final : public QMimeData
{
public:
    RichTextMimeData(const QString& plainText, const QByteArray& rtf);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // The HTML, waiting for it when it is still being made; empty when the RTF does not read.
    QString html() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray m_rtf;
    std::shared_future<QString> m_html;
};
