#ifndef SEARCH_H
#define SEARCH_H

#include "core/regex/dregularexpression.h"
#include "core/regex/dregularexpressionreplacer.h"
#include "editor/editor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVector>

#include <functional>

class DFile;

// The engine behind the text searches: turns a find text, a replacement and an option word into
// one DRegularExpression and its replacer, and finds, highlights, tags and replaces matches in an
// editor, or counts and replaces them in a file's text. Results go out through the output signals.
//
// A match whose replacement script fails is left as it is and not counted; the number of such
// matches and the first error of the last replacing call are kept (failedReplacements(),
// replacementError()).
//
// A matching call whose matching stops at a limit of the regular-expression library passes over the
// line where it got stuck and finds the matches after it, replaces nothing, and keeps the report
// that names the line (limitReached(), limitReport()).
// With a progress callback a long call lets it run about every 100 ms; a call it stops keeps the
// matches found so far and replaces nothing (wasStopped()).
class Search : public QObject
{
    Q_OBJECT

public:
    enum Option {
        Tag = 0x1,
        Replace = 0x2,
        StreamSelection = 0x4,
        BlockSelection = 0x8,
        ReverseDirection = 0x10,
        WrapSearch = 0x20,
        ExtendSelection = 0x40,
        OutputResults = 0x80,
        MatchCase = 0x100,
        MatchWholeWords = 0x200,
        RegularExpression = 0x400,
        IgnoreComments = 0x800
    };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    // Called about every 100 ms during a long call; true stops the call.
    using Progress = std::function<bool()>;

    // The flags that shape the expression.
    static constexpr int expressionOptions = MatchCase | MatchWholeWords | RegularExpression | IgnoreComments;
    // The format of every result line: the 1-based line number and the line's text.
    static const QString resultFormat;

    explicit Search(QObject *parent = nullptr);

    void setFindText(const QString &text);
    void setReplaceText(const QString &text);
    void setOptions(int options);
    QString findText() const { return findString; }
    QString replaceText() const { return replaceString; }
    int options() const { return optionWord; }

    // Brought up to date first when stale.
    DRegularExpression expression();
    // The expression that a find text gives with an option word: the one a search runs and the
    // one to check before it.
    static DRegularExpression expressionFor(const QString &findText, int options);
    DRegularExpressionReplacer replacer();

    QTextCharFormat &findFormat() { return findCharFormat; }
    QTextCharFormat &replaceFormat() { return replaceCharFormat; }
    QString notFoundText() const { return notFound; }

    // The find-next state.
    QTextCursor lastCursor() const { return previousCursor; }
    bool lastFound() const { return previousFound; }
    // Whether the find text or the expression's options changed since the last find-next.
    bool findTextHasChanged() const { return findTextChanged; }
    bool optionsHaveChanged() const { return optionsChanged; }

    // Replacements of the last replacing call left out because their script failed, and the
    // first such script error.
    int failedReplacements() const { return failedCount; }
    QString replacementError() const { return failedError; }

    // Whether the last matching call stopped at a limit of the regular-expression library before the
    // end of its text; the report line names the file and the line where the matching stopped.
    bool limitReached() const { return !limitError.isEmpty(); }
    QString limitReport() const { return limitError; }

    void setProgress(const Progress &callback) { progress = callback; }
    // The progress callback, or a change of the editor's document while it ran, stopped the last call.
    bool wasStopped() const { return stopped; }

    // True also when the matching stopped at a limit before a match was found: the file may match.
    bool matchesFile(const QSharedPointer<DFile> &file, bool preferDocument);
    // Without Replace the number of matches; with it the number of replacements, the new text set
    // to the file (never saved) when there was at least one.
    int replaceAllInText(const QSharedPointer<DFile> &file, bool preferDocument);
    // Asks to unset the read-only state of a read-only editor; whether it is writable afterwards.
    bool ensureWritable(Editor *editor);
    // Writes the search's header lines; with changesOnly and the same title only what changed
    // since the last find-next. Always true.
    bool outputHeader(const QString &title, bool changesOnly);
    // Finds (and tags or replaces) every match in the editor's text or selection; the count.
    // silent leaves highlights, tags and output out; append adds to the existing highlights.
    int searchAllInEditor(Editor *editor, bool silent = false, bool append = false);
    // Acts on the match of the previous call (tag, replace) and finds the next one.
    bool searchNextInEditor(Editor *editor);

signals:
    void outputText(const QString &text);
    void outputFile(const QString &path, const QString &text);
    void outputBlockCursor(const QString &path, const QTextCursor &cursor, const QString &format,
                           const QTextCharFormat &charFormat);
    void outputBlockCursors(const QString &path, const QVector<QTextCursor> &cursors, const QString &format,
                            const QTextCharFormat &charFormat);
    void outputBlockSelections(Editor *editor, const QVector<Editor::Selection> &selections, const QString &format,
                               const QTextCharFormat &charFormat);

private:
    void updateExpression();
    void updateReplacer();
    // Calls visit for each match of the editor's text that the option word's range keeps, with a
    // QRegularExpressionMatch when the expression has no conditions, else a DRegularExpressionMatch.
    template<typename Visit> void forEachMatch(Editor *editor, Visit visit);
    // Starts the failure, limit and stop records of a call.
    void resetFailures();
    // Keeps the report of a limit met at a position of a file's text.
    // Keeps the report of the first line passed over at a limit, or where the matching stopped.
    void recordLimit(const QSharedPointer<DFile> &file, QStringView text, int position, bool stopped);
    // Runs the progress callback when its interval has passed; true once the call is to stop.
    bool pulse();
    // The replacement of a match; false (and recorded) when its script failed.
    bool replacementFor(const DRegularExpressionMatch &match, QString *text);
    // The error line of the failures of a call, when there were any.
    void outputFailures();
    QString optionsLine() const;

    QString findString;
    QString replaceString;
    int optionWord = 0;
    DRegularExpression regularExpression;
    DRegularExpressionReplacer regularExpressionReplacer;
    DRegularExpressionMatch previousMatch;
    QTextCursor previousCursor;
    bool previousFound = false;
    QString lastHeaderTitle;
    QTextCharFormat findCharFormat;
    QTextCharFormat replaceCharFormat;
    const QString notFound;
    bool findTextChanged = false;
    bool optionsChanged = false;
    bool replacementChanged = false;
    bool expressionStale = false;
    bool replacerStale = false;
    int failedCount = 0;
    QString failedError;
    QString limitError;
    Progress progress;
    QElapsedTimer pulseClock;
    bool stopped = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Search::Options)

#endif // SEARCH_H
