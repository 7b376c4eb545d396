#ifndef DREGULAREXPRESSION_H
#define DREGULAREXPRESSION_H

#include "core/regex/dscriptengine.h"
#include "core/regex/nativecondition.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QRegularExpressionMatchIterator>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// One reference to a captured group inside a text.
struct CaptureReference
{
    int position = 0; // where the reference begins in the text that holds it
    int length = 0; // characters it takes there
    int group = 0; // group number; 0 is the whole match
};

// One "~" condition of an expression.
struct ScriptCondition
{
    int start = 0; // position of the opening "~" in the source pattern
    int length = 0; // both "~" included
    QVector<CaptureReference> references; // positions in the source pattern, in text order
};

// A script with capture references, filled in per match in the safe form: a reference inside a
// quoted string gets the captured text escaped for that string; outside quotes a number goes in
// unchanged and any other text as an escaped string literal. A group that did not take part gives
// an empty text.
class CaptureScript
{
public:
    CaptureScript() = default;
    // references hold positions in a text of which script begins at scriptOffset.
    CaptureScript(const QString &script, const QVector<CaptureReference> &references, int scriptOffset);

    // The script with the captured texts of the match put in.
    QString text(const QRegularExpressionMatch &match) const;
    // Evaluates the script for a match on the shared engine: true only for the boolean true.
    bool holds(const QRegularExpressionMatch &match) const;
    // Evaluates the script for a match; ok false when it does not parse or throws.
    QString evaluate(const QRegularExpressionMatch &match, bool *ok) const;

    // Whether a captured text goes into a script unquoted: an optional sign, digits with an
    // optional point and an optional exponent with or without letter, blanks around allowed.
    static bool isNumber(QStringView text);
    // The text escaped for a single- or double-quoted script string.
    static void appendEscaped(QString &script, QStringView text);

private:
    enum class Context { Code, String, Other };
    struct Piece
    {
        QString literal; // text before the reference
        int group = -1; // -1 for the final piece
        Context context = Context::Code;
        bool afterSign = false; // directly after "+" or "-" in code
    };
    // The captured texts as values of the program with variables, or false when a capture must go
    // in as text for the script to mean the same.
    bool captureValues(const QRegularExpressionMatch &match, QVector<DScriptEngine::Capture> &values) const;

    QVector<Piece> pieces;
    // The same script compiled once, the references read from variables; empty when the script
    // cannot be written so.
    QString variableProgram;
    // The script as a condition decided without the engine, and the group it reads.
    NativeCondition native;
    int nativeGroup = 0;
};

class DRegularExpressionMatch;
class DRegularExpressionMatchIterator;

// A Perl-compatible pattern whose parts between "~" are script conditions: a match counts only
// when every condition, with the captured texts put in, evaluates to the boolean true.
class DRegularExpression : public QRegularExpression
{
public:
    DRegularExpression();
    explicit DRegularExpression(const QString &pattern, PatternOptions options = NoPatternOption);

    // Splits the pattern into the remaining pattern (the base's) and its conditions.
    void setPattern(const QString &pattern);

    bool isValid() const;
    QString errorString() const;
    // The error offset in the source pattern, script parts included.
    int patternErrorOffset() const;

    DRegularExpressionMatch match(const QString &subject, int offset = 0, MatchType matchType = NormalMatch,
                                  MatchOptions matchOptions = NoMatchOption) const;
    DRegularExpressionMatch match(const QStringRef &subjectRef, int offset = 0, MatchType matchType = NormalMatch,
                                  MatchOptions matchOptions = NoMatchOption) const;
    DRegularExpressionMatchIterator globalMatch(const QString &subject, int offset = 0,
                                                MatchType matchType = NormalMatch,
                                                MatchOptions matchOptions = NoMatchOption) const;
    DRegularExpressionMatchIterator globalMatch(const QStringRef &subjectRef, int offset = 0,
                                                MatchType matchType = NormalMatch,
                                                MatchOptions matchOptions = NoMatchOption) const;

    // Evaluates the conditions for a match of the remaining pattern; true when all hold.
    bool conditionsHold(const QRegularExpressionMatch &match) const;

    // Where matching that stopped at a limit got stuck: the first line whose text exhausts the
    // limit, taken from the position the attempt began up to the line's end; start is the line's
    // first character and next the start of the line after it (the subject's length after the
    // last line).
    struct LimitLine
    {
        int start = 0;
        int next = 0;
    };
    // The lines that matching passed over after stopping at a limit: the first of them, how many,
    // and whether the matching gave up before the subject's end.
    struct LimitState
    {
        int firstLine = -1;
        int lines = 0;
        bool stopped = false;
        bool reached() const { return firstLine >= 0; }
    };
    // A search passes over at most this many lines that exhaust a limit, then stops.
    static constexpr int maximumLimitLines = 100;

    static LimitLine locateLimit(const QRegularExpression &expression, const QString &subject, int from,
                                 MatchType matchType = NormalMatch, MatchOptions matchOptions = NoMatchOption);
    static LimitLine locateLimit(const QRegularExpression &expression, const QStringRef &subject, int from,
                                 MatchType matchType = NormalMatch, MatchOptions matchOptions = NoMatchOption);
    // When an iteration over the subject stopped at a limit in the attempt from resume: notes the
    // line where it got stuck in the state and, unless that was the last line or one too many,
    // restarts the iteration at the next line and moves resume there. True when it restarted.
    static bool resumeAfterLimit(QRegularExpressionMatchIterator &iterator, const QString &subject, int &resume,
                                 LimitState &state);
    static bool resumeAfterLimit(QRegularExpressionMatchIterator &iterator, const QStringRef &subject, int &resume,
                                 LimitState &state);

    // Whether a match attempt of a valid pattern stopped at one of the matching library's limits
    // (backtracking, heap or JIT stack) instead of ending with or without a match: Qt gives such an
    // attempt as an invalid match, and an iterator that ends on one as invalid.
    static bool reachedLimit(const QRegularExpressionMatch &match);
    // The same for an iteration that hasNext() ended. Qt's iterator is invalid also after an empty
    // match at the subject's end, where no attempt is left: resume is where the next attempt would
    // have begun (the end of the last match, or where the iteration began) and end the subject's
    // length, both as the matches give offsets.
    static bool reachedLimit(const QRegularExpressionMatchIterator &iterator, int resume, int end);
    // The report of such a stop in a text of that name at a 1-based line; the pattern is named
    // when given.
    static QString limitReport(const QString &name, int line, const QString &pattern = QString());
    // The report of a search that passed over such a line and went on after it.
    static QString limitSkipReport(const QString &name, int line, const QString &pattern = QString());
    // The 1-based line where matching that stopped at a position of a text stopped: the line of the
    // first character there that is no line break, since an attempt that begins at the end of a line
    // works on the next one.
    static int limitLine(QStringView text, int position);

    QString sourcePattern;
    bool enhanced = false;
    QVector<ScriptCondition> conditions;

private:
    // match() of a whole string and of a part of one alike.
    template<typename Subject>
    DRegularExpressionMatch matchIn(const Subject &subject, int offset, MatchType matchType,
                                    MatchOptions matchOptions) const;
    // The scripts of the conditions, shared between copies.
    QSharedPointer<const QVector<CaptureScript>> scripts;
};

// One match of a DRegularExpression; it has a match only when its conditions held.
class DRegularExpressionMatch : public QRegularExpressionMatch
{
public:
    DRegularExpressionMatch() = default;
    // Evaluates the expression's conditions for the match.
    DRegularExpressionMatch(const QRegularExpressionMatch &match, const DRegularExpression &expression);

    bool hasMatch() const { return matched; }
    // The search met a limit of the matching library: at a line that it passed over, when it went
    // on after it, or where it stopped without a match.
    bool limitReached() const { return limitOffset >= 0; }

    DRegularExpression expression;
    bool matched = false;
    // The start of the first line where matching stopped at a limit, in the subject; -1 when none.
    int limitOffset = -1;
    // Matching gave up at that limit instead of going on after the line.
    bool limitStopped = false;

private:
    friend class DRegularExpression;
    friend class DRegularExpressionMatchIterator;
    DRegularExpressionMatch(const QRegularExpressionMatch &match, const DRegularExpression &expression, bool matched);
};

// A global match that skips the candidates whose conditions fail. A failed candidate's text is not
// searched again. When an attempt stops at a limit of the matching library, the line where it got
// stuck is passed over and the matching goes on with the next line (up to maximumLimitLines such
// lines); limitReached() is true then.
class DRegularExpressionMatchIterator : public QRegularExpressionMatchIterator
{
public:
    // offset: where the iterator's matching begins in the subject.
    DRegularExpressionMatchIterator(const QRegularExpressionMatchIterator &iterator,
                                    const DRegularExpression &expression, int offset = 0);

    bool hasNext();
    DRegularExpressionMatch next();
    bool limitReached() const { return limitOffset >= 0; }
    // Matching gave up at a limit before the subject's end.
    bool limitStopped() const { return limits.stopped; }

    DRegularExpression expression;
    DRegularExpressionMatch pending;
    bool hasPending = false;
    // Where the next attempt begins: the end of the last candidate, or the start offset.
    int resumeOffset = 0;
    // The start of the first line passed over at a limit; -1 while none was.
    int limitOffset = -1;
    DRegularExpression::LimitState limits;
    // The subject, to match again after a line passed over: a whole string, or a part of one.
    QString subjectText;
    QStringRef subjectPart;
    bool isPart = false;
};

#endif // DREGULAREXPRESSION_H
