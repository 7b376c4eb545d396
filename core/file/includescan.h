#ifndef INCLUDESCAN_H
#define INCLUDESCAN_H

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QVector>

class QTextDocument;

// The INCLUDE statements of a document as the INCLUDE tree's expression finds them in its text
// ("^(\$)?INCLUDE[ ]{1,8}'([^']+)'", case-insensitive, multi-line), read from the document's
// lines without taking its text, and a slice at a time if the caller wishes. Runs on the
// document's thread.
class IncludeScan
{
public:
    struct Statement
    {
        int start = 0; // the statement's first character
        int length = 0; // up to and including the closing quote
        bool enabled = true; // no "$" before the keyword
        QString path; // as written between the quotes, line breaks included
    };

    explicit IncludeScan(const QTextDocument *document);
    ~IncludeScan();
    IncludeScan(const IncludeScan &) = delete;
    IncludeScan &operator=(const IncludeScan &) = delete;

    // Reads on for about budgetMs milliseconds, or to the end for 0; true once the end is reached.
    bool advance(int budgetMs = 0);
    bool isDone() const { return done; }
    // The document changed, or went, since the scan began: what it found is void.
    bool isStale() const { return stale; }
    const QVector<Statement> &statements() const { return found; }
    // A line begins with INCLUDE or $INCLUDE, in any letter case.
    bool hasIncludeLine() const { return includeLine; }

    // The INCLUDE keyword at the start of a line, with or without "$" before it: the length of
    // both, else 0.
    static int keywordLength(QStringView line);

private:
    void readLine(const QString &line, int lineStart);

    QPointer<const QTextDocument> document;
    QTextBlock block;
    QMetaObject::Connection changeConnection;
    QVector<Statement> found;
    // The statement whose path is still open at the end of the lines read.
    Statement open;
    bool inPath = false;
    bool includeLine = false;
    bool stale = false;
    bool done = false;
};

#endif // INCLUDESCAN_H
