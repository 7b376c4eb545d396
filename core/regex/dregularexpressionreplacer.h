#ifndef DREGULAREXPRESSIONREPLACER_H
#define DREGULAREXPRESSIONREPLACER_H

#include "core/regex/dregularexpression.h"

#include <QString>
#include <QVector>

// One piece of a compiled template that depends on the match.
struct TemplatePart
{
    bool isScript = false; // a script part, else a plain reference
    int position = 0; // in the compiled text (of the opening "~" for a script part)
    int length = 0; // in the compiled text (both "~" included for a script part)
    QVector<CaptureReference> references;
};

// Turns a replacement template with capture references, the escapes \n and \t and "~" script parts
// into the replacement text of a match, and replaces all matches in a text.
//
// A match whose replacement has a script part that fails (does not parse or throws) is left
// unchanged and not counted; the first such error's text is kept in errorString().
class DRegularExpressionReplacer
{
public:
    explicit DRegularExpressionReplacer(const DRegularExpression &expression);
    DRegularExpressionReplacer(const QString &replaceText, const DRegularExpression &expression);
    DRegularExpressionReplacer(const DRegularExpression &expression, const QString &replaceText);

    // Compiles the template; nothing happens when the text equals the current one.
    void setReplaceText(const QString &replaceText);
    // The replacement text of one match. When a script part fails, ok is set false and the
    // matched text itself is returned.
    QString getReplaceText(const DRegularExpressionMatch &match, bool *ok = nullptr) const;
    // Replaces every match in place; returns the number of matches replaced.
    int replaceAllInText(QString &text) const;
    // The replacement text of one match for a template, with the match's own expression.
    static QString replaceMatch(const DRegularExpressionMatch &match, const QString &replaceText);

    // The text of the first script error met since the template was set; empty when none.
    QString errorString() const { return firstError; }
    // Forgets the errors met so far, but not that of a constant script part, which fails every time.
    void clearErrorString() { firstError = constantError; }

    DRegularExpression expression;
    QString replaceText;
    QString compiledText;
    QVector<CaptureReference> references;
    QVector<TemplatePart> parts;

private:
    struct ScriptPart
    {
        int position;
        int length;
    };
    QVector<ScriptPart> scriptParts(const QString &text) const;
    // Appends the replacement of a match of the replacer's own expression; false when a script fails.
    bool appendReplacement(QString &result, const QRegularExpressionMatch &match) const;
    void noteError(const QString &error) const;

    // The scripts of the variable script parts, in the order of parts.
    QVector<CaptureScript> scripts;
    bool constantFailed = false;
    QString constantError;
    mutable QString firstError;
};

#endif // DREGULAREXPRESSIONREPLACER_H
