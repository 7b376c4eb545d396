/*
 * Turns a replacement template into the text for a match in two stages: the template is compiled
 * when it is set, and the compiled form is filled in for each match. Compiling rewrites names to
 * group numbers, locates references and script parts, removes escaping backslashes and runs the
 * scripts that need no capture, moving the stored positions along as the text changes. Filling in
 * copies the literal text between those positions and puts captures or script results in the gaps.
 * A failed script is noted on the side and leaves its match as it was.
 */
#include "core/regex/dregularexpressionreplacer.h"

#include "core/regex/dscriptengine.h"

#include <QDebug>

namespace {

// The expressions of the template's parts, each compiled once.
enum Part { ScriptText, NamedReference, Word, NumberedReference, Escape, Unescape };

const QRegularExpression &expressionOf(Part part)
{
    // The array is indexed by the enumerator, so its entries must keep the order of Part. The
    // lookbehind for a backslash makes an escaped "\\1" plain text; for a script part it guards
    // the opening "~" only, and the part ends at the next "~". The branch reset group (?|...) puts
    // the number in capture 1 for "\{7}", "\0" and "\12" alike.
    static const QRegularExpression expressions[] = {
        QRegularExpression(QStringLiteral("(?<!\\\\)~[^~]*~")),
        QRegularExpression(QStringLiteral("(?<!\\\\)\\\\{([A-Za-z][^}]*)}")),
        QRegularExpression(QStringLiteral("(?<!\\w)[A-Za-z]\\w*(?!\\w)")),
        QRegularExpression(QStringLiteral("(?<!\\\\)\\\\(?|{([0-9]{1,2})}|(0)|([1-9][0-9]?))")),
        QRegularExpression(QStringLiteral("(?<!\\\\)\\\\(n|t)")),
        QRegularExpression(QStringLiteral("\\\\\\\\|\\\\~")),
    };
    return expressions[part];
}

// Replaces each match of an expression by what make returns for it (a null text keeps the match).
template<typename Make> QString replaceMatches(const QString &text, const QRegularExpression &expression, Make make)
{
    QString result;
    int last = 0;
    bool replaced = false;
    QRegularExpressionMatchIterator it = expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString replacement = make(match);
        // As last is not moved, the kept match is copied with the text before the next replacement
        // or with the tail. An empty text that is not null does replace the match, with nothing.
        if (replacement.isNull())
            continue;
        result += text.midRef(last, match.capturedStart() - last);
        result += replacement;
        last = match.capturedEnd();
        replaced = true;
    }
    if (!replaced)
        return text;
    result += text.midRef(last);
    return result;
}

} // namespace

DRegularExpressionReplacer::DRegularExpressionReplacer(const DRegularExpression &expression)
    : expression(expression) { }

DRegularExpressionReplacer::DRegularExpressionReplacer(const QString &replaceText, const DRegularExpression &expression)
    : expression(expression)
{
    // Compiling reads the group names and count from expression, which the initializer list has
    // set by now.
    setReplaceText(replaceText);
}

DRegularExpressionReplacer::DRegularExpressionReplacer(const DRegularExpression &expression, const QString &replaceText)
    : expression(expression)
{
    if (!replaceText.isEmpty())
        setReplaceText(replaceText);
}

QVector<DRegularExpressionReplacer::ScriptPart> DRegularExpressionReplacer::scriptParts(const QString &text) const
{
    QVector<ScriptPart> found;
    QRegularExpressionMatchIterator it = expressionOf(ScriptText).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        found.append({match.capturedStart(), match.capturedLength()});
    }
    return found;
}

void DRegularExpressionReplacer::setReplaceText(const QString &text)
{
    // The template is compiled against the groups expression has at this moment. Assigning the
    // public expression later does not recompile it, and setting the same text again returns here.
    if (text == replaceText)
        return;
    replaceText = text;
    compiledText = text;
    references.clear();
    parts.clear();
    scripts.clear();
    constantFailed = false;
    constantError.clear();
    firstError.clear();
    if (expression.sourcePattern.isEmpty() || text.isEmpty())
        return;

    const QStringList names = expression.namedCaptureGroups();
    const int groupCount = expression.captureCount();
    const bool hasScripts = expressionOf(ScriptText).match(text).hasMatch();
    QString compiled = text;

    // Named references become numbered ones.
    compiled = replaceMatches(compiled, expressionOf(NamedReference), [&](const QRegularExpressionMatch &match) {
        const int group = names.indexOf(match.captured(1));
        // Index 0 is the whole match, which has no name, and -1 an unknown name; both leave the
        // text as written.
        if (group < 1)
            return QString();
        // Braces keep a single digit apart from one that follows: for group 3, "\{name}5" becomes
        // "\{3}5", while "\35" would be read as group 35. A number of two digits needs none, as
        // the reference pattern takes no third digit.
        return group <= 9 ? QStringLiteral("\\{%1}").arg(group) : QStringLiteral("\\%1").arg(group);
    });

    // Bare group names inside script parts, and the escapes \n and \t outside them.
    {
        QString result;
        int last = 0;
        // Copies the gap from last up to end. Inside a script "\n" stays as written, for the
        // script's own string literals. The gap is cut out before matching, but the character
        // before it is a closing "~" or nothing, so the lookbehind misses no backslash.
        const auto outside = [&](int end) {
            result += replaceMatches(
                compiled.mid(last, end - last), expressionOf(Escape), [](const QRegularExpressionMatch &match) {
                    return match.capturedRef(1) == QLatin1String("n") ? QStringLiteral("\n") : QStringLiteral("\t");
                });
        };
        for (const ScriptPart &part : scriptParts(compiled)) {
            outside(part.position);
            const QString script = compiled.mid(part.position, part.length);
            result += replaceMatches(script, expressionOf(Word), [&](const QRegularExpressionMatch &match) {
                // A word that names a group becomes a braced reference, which the pass below finds
                // and which makes the part variable. Other words, such as function names, give a
                // null text and stay.
                const int group = hasScripts ? names.indexOf(match.captured(0)) : -1;
                return group >= 1 ? QStringLiteral("\\{%1}").arg(group) : QString();
            });
            last = part.position + part.length;
        }
        outside(compiled.size());
        compiled = result;
    }

    // References.
    QRegularExpressionMatchIterator refs = expressionOf(NumberedReference).globalMatch(compiled);
    while (refs.hasNext()) {
        const QRegularExpressionMatch ref = refs.next();
        int group = ref.captured(1).toInt();
        int length = ref.capturedLength();
        const bool braced = ref.capturedRef(0).startsWith(QLatin1String("\\{"));
        // An unbraced number beyond the last group is read as one digit followed by plain text:
        // with 5 groups "\12" becomes group 1 with length 2, and the "2" stays. With 3 groups
        // "\52" gives 5, still too high, and remains text.
        if (group > groupCount && group > 9 && !braced) {
            group /= 10;
            length -= 1;
        }
        if (group <= groupCount)
            references.append({ref.capturedStart(), length, group});
    }

    QVector<ScriptPart> partsFound = scriptParts(compiled);
    // A script part with a reference inside depends on the match and is evaluated for each one;
    // the others are constant.
    QVector<bool> variable(partsFound.size(), false);
    for (int p = 0; p < partsFound.size(); ++p) {
        for (const CaptureReference &ref : qAsConst(references)) {
            if (ref.position > partsFound[p].position && ref.position < partsFound[p].position + partsFound[p].length)
                variable[p] = true;
        }
    }

    // Unescaping "\\" and "\~".
    for (int from = 0;;) {
        const QRegularExpressionMatch escape = expressionOf(Unescape).match(compiled, from);
        if (!escape.hasMatch())
            break;
        const int removed = escape.capturedStart();
        compiled.remove(removed, 1);
        // The search goes on behind the character that was kept, so the "\~" left over from "\\~"
        // is not unescaped again. References were located before this loop, so a "\1" that arises
        // here from "\\1" stays text.
        from = removed + 1;
        for (CaptureReference &ref : references) {
            if (ref.position > removed)
                --ref.position;
        }
        // A part behind the removed character moves left, a part around it gets shorter, and a
        // part before it stays.
        for (ScriptPart &part : partsFound) {
            if (part.position > removed)
                --part.position;
            else if (removed < part.position + part.length)
                --part.length;
        }
    }

    // Constant script parts are evaluated once.
    for (int p = 0; p < partsFound.size(); ++p) {
        if (variable[p])
            continue;
        const ScriptPart part = partsFound[p];
        bool ok = true;
        // The source lies between the two "~": "~1+1~" at position 0 has length 5, so mid(1, 3)
        // gives "1+1". Its value "2" makes delta 1 - 5 = -4, and what follows moves left by 4.
        const QString value = DScriptEngine::evaluateText(compiled.mid(part.position + 1, part.length - 2), &ok);
        if (!ok) {
            // The error text takes the part's place in the compiled text, but this flag keeps that
            // text from being used as a replacement.
            constantFailed = true;
            noteError(value);
            if (constantError.isEmpty())
                constantError = value;
        }
        compiled.replace(part.position, part.length, value);
        const int delta = value.size() - part.length;
        // A constant part has no reference inside, so a higher position means behind the part.
        for (CaptureReference &ref : references) {
            if (ref.position > part.position)
                ref.position += delta;
        }
        for (int q = p + 1; q < partsFound.size(); ++q)
            partsFound[q].position += delta;
    }
    compiledText = compiled;

    // Without variable scripts, parts stays empty and appendReplacement walks the references
    // directly.
    if (!variable.contains(true))
        return;
    QVector<bool> emitted(partsFound.size(), false);
    for (const CaptureReference &ref : qAsConst(references)) {
        int owner = -1;
        for (int p = 0; p < partsFound.size(); ++p) {
            if (variable[p] && ref.position > partsFound[p].position
                && ref.position < partsFound[p].position + partsFound[p].length)
                owner = p;
        }
        if (owner < 0) {
            parts.append({false, ref.position, ref.length, {ref}});
            continue;
        }
        // References come in text order. A script such as "~\1+\2~" is added at its first
        // reference and skipped at the second, which keeps parts sorted by position and scripts in
        // the order of the script entries in parts.
        if (emitted[owner])
            continue;
        emitted[owner] = true;
        const ScriptPart part = partsFound[owner];
        TemplatePart templatePart {true, part.position, part.length, {}};
        for (const CaptureReference &inner : qAsConst(references)) {
            if (inner.position > part.position && inner.position < part.position + part.length)
                templatePart.references.append(inner);
        }
        // The references keep their positions in the compiled text; the last argument tells where
        // in that text the script's source begins.
        scripts.append(CaptureScript(compiled.mid(part.position + 1, part.length - 2), templatePart.references,
                                     part.position + 1));
        parts.append(templatePart);
    }
}

void DRegularExpressionReplacer::noteError(const QString &error) const
{
    if (firstError.isEmpty())
        firstError = error;
}

// Copies the compiled text piece by piece, with last as the end of what is done. On failure result
// may already hold the beginning of the replacement, so the caller must drop it: replaceAllInText
// truncates, and getReplaceText discards its local string.
bool DRegularExpressionReplacer::appendReplacement(QString &result, const QRegularExpressionMatch &match) const
{
    if (constantFailed)
        return false;
    int last = 0;
    const auto copyTo = [&](int position) { result += compiledText.midRef(last, position - last); };
    if (parts.isEmpty()) {
        for (const CaptureReference &ref : references) {
            copyTo(ref.position);
            result += match.capturedRef(ref.group);
            last = ref.position + ref.length;
        }
    } else {
        int script = 0;
        for (const TemplatePart &part : parts) {
            copyTo(part.position);
            if (part.isScript) {
                bool ok = true;
                const QString value = scripts.at(script++).evaluate(match, &ok);
                if (!ok) {
                    noteError(value);
                    return false;
                }
                result += value;
            } else {
                result += match.capturedRef(part.references.first().group);
            }
            last = part.position + part.length;
        }
    }
    result += compiledText.midRef(last);
    return true;
}

QString DRegularExpressionReplacer::getReplaceText(const DRegularExpressionMatch &match, bool *ok) const
{
    if (ok)
        *ok = true;
    // Without a pattern the template was not compiled, so its raw text is returned, even for a
    // match object without a match.
    if (expression.sourcePattern.isEmpty())
        return replaceText;
    if (!match.hasMatch())
        return QString();
    // A text without references is the same for every match, so it is returned before the
    // expressions are compared.
    if (!constantFailed && references.isEmpty())
        return compiledText;
    // Group numbers were resolved against this replacer's expression and could mean other groups
    // in a match of a different one.
    if (match.expression.pattern() != expression.pattern()
        || match.expression.patternOptions() != expression.patternOptions()) {
        qWarning("DRegularExpressionReplacer::getReplaceText: regex mismatch!");
        return QStringLiteral("regex mismatch!");
    }
    QString result;
    if (!appendReplacement(result, match)) {
        if (ok)
            *ok = false;
        return match.captured(0);
    }
    return result;
}

int DRegularExpressionReplacer::replaceAllInText(QString &text) const
{
    if (expression.sourcePattern.isEmpty() || !expression.isValid()) {
        qWarning("DRegularExpressionReplacer::replaceAllInText: regex empty or invalid!");
        return 0;
    }
    QString result;
    int count = 0;
    int last = 0;
    DRegularExpressionMatchIterator it = expression.globalMatch(text);
    while (it.hasNext()) {
        const DRegularExpressionMatch match = it.next();
        // The length before this match lets a failed replacement be undone. As last then stays
        // put, the match and the text before it are copied in a later round or with the tail.
        const int size = result.size();
        result += text.midRef(last, match.capturedStart() - last);
        if (references.isEmpty() && !constantFailed) {
            result += compiledText;
        } else if (!appendReplacement(result, match)) {
            result.truncate(size);
            continue; // left unchanged: copied with the text after it
        }
        last = match.capturedEnd();
        ++count;
    }
    if (count > 0) {
        result += text.midRef(last);
        text = result;
    }
    return count;
}

// Compiles the template at each call and runs its constant scripts again; for many matches of one
// expression, a single replacer does that work once. If a script fails, the matched text is
// returned.
QString DRegularExpressionReplacer::replaceMatch(const DRegularExpressionMatch &match, const QString &replaceText)
{
    return DRegularExpressionReplacer(match.expression, replaceText).getReplaceText(match);
}
