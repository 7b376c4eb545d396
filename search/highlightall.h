#ifndef HIGHLIGHTALL_H
#define HIGHLIGHTALL_H

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Gives every block of a document one format: the find and replace boxes show their texts on the
// search colours.
class HighlightAll : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit HighlightAll(QTextDocument *document);

    void setFormat(const QTextCharFormat &format);
    QTextCharFormat format() const { return blockFormat; }

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat blockFormat;
};

#endif // HIGHLIGHTALL_H
