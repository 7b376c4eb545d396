#ifndef PARSEPAGECHECK_H
#define PARSEPAGECHECK_H

#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVector>

#include <functional>

class ParseTable;

// The pages of a result text that carry the title a table's first pattern names (PatternTitle),
// with the rows the table read on each, so that a page passed over, or read in part, is named in
// the run's report. A titled part of a page runs from its title line to the next page ("1" in the
// first column), the next header (a line of "0" and blanks, or "0" with "SUBCASE") or the next
// letter-spaced title; the lines before its title since the part before it hold its header. Its
// rows are the lines that begin, after the first column and blanks, with an ID and a blank.
class ParsePageCheck
{
public:
    enum Shortfall { HeaderNotRead, NoRowRead, RowsMissing };

    struct Finding
    {
        Shortfall shortfall = HeaderNotRead;
        // The title line: its position and length in the text, its 0-based line number.
        int position = 0;
        int length = 0;
        int line = 0;
        int rows = 0;
        int rowLines = 0;
    };

    // Finds the table's titled pages in the text, which must outlive the check; stop is asked now
    // and then, true ends the search with the pages found so far.
    ParsePageCheck(const ParseTable &table, const QString &text, const std::function<bool()> &stop = {});

    // No titled page: nothing to count.
    bool isEmpty() const { return parts.isEmpty(); }
    // The table read a row whose last match begins at the position of the text.
    void rowRead(int position);
    // The titled parts with no row read, or fewer rows than they hold, in text order.
    QVector<Finding> findings() const;

    // Whether a line of a result text begins a page or a header, or is a letter-spaced title.
    static bool endsPart(const QStringRef &line);
    // Whether a line begins, after the first column and blanks, with an ID followed by a blank.
    static bool isRowLine(const QStringRef &line);

private:
    struct Part
    {
        // The rows from here to the end belong to the part.
        int from = 0;
        int end = 0;
        int titleStart = 0;
        int titleLength = 0;
        int line = 0;
        int title = 0;
        int rows = 0;
        int rowLines = 0;
    };

    void findParts(const std::function<bool()> &stop);
    // The title the line begins with after blanks; -1 for none.
    int titleAt(const QStringRef &line) const;
    bool headerRead(const Part &part) const;

    const ParseTable &table;
    const QString &text;
    QStringList titles;
    // The chains whose first pattern names each title.
    QVector<QVector<int>> titleChains;
    QVector<Part> parts;
    int lastPart = 0;
};

#endif // PARSEPAGECHECK_H
