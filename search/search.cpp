/*
 * Finds, counts, tags and replaces text in files and editors from one find text, one replacement
 * and one word of option bits. The setters only mark the compiled expression and the replacer as
 * stale; updateExpression() and updateReplacer() rebuild them when a run needs them. Each run
 * begins with resetFailures() and shares the stop flag, the first script error and the first
 * matching limit through pulse(), replacementFor() and recordLimit(). Whole-editor runs collect
 * their matches through forEachMatch() before changing anything, while searchNextInEditor()
 * remembers its last match so that the next call can act on it.
 */
#include "search/search.h"

#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/text/dutilities.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTextBlock>

#include <type_traits>

const QString Search::resultFormat = QStringLiteral("  (%1): %2");

namespace {

const QChar pilcrow(0x00B6);

// Keeps a find or replace text with line feeds on one report line: "A", a line feed and "B" are
// shown as "A¶B". The text is taken by value, so the caller's string keeps its line feeds.
QString shownOnOneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), pilcrow);
}

} // namespace

Search::Search(QObject *parent)
    : QObject(parent), regularExpressionReplacer(DRegularExpression()), notFound(tr("Not Found!"))
{
}

void Search::setFindText(const QString &text)
{
    if (text == findString)
        return;
    findString = text;
    // The two flags have different lives: this one asks for a header line and lasts until
    // searchNextInEditor() has run, the other lasts until the expression is next built.
    findTextChanged = true;
    expressionStale = true;
}

void Search::setReplaceText(const QString &text)
{
    if (text == replaceString)
        return;
    replaceString = text;
    replacementChanged = true;
    replacerStale = true;
}

void Search::setOptions(int options)
{
    if (options == optionWord)
        return;
    // The exclusive or leaves the bits that differ: 0110 and 0011 give 0101. Only a difference
    // within expressionOptions costs a rebuild. The old word is needed here, so optionWord is
    // assigned last.
    if ((options ^ optionWord) & expressionOptions) {
        optionsChanged = true;
        expressionStale = true;
        replacerStale = true;
    }
    optionWord = options;
}

DRegularExpression Search::expression()
{
    updateExpression();
    return regularExpression;
}

DRegularExpressionReplacer Search::replacer()
{
    updateReplacer();
    return regularExpressionReplacer;
}

void Search::updateExpression()
{
    if (!expressionStale)
        return;
    regularExpression = expressionFor(findString, optionWord);
    expressionStale = false;
    // With regular expressions the replacer is built from the compiled expression and has to
    // follow it; for plain text it is built with an empty one and can stay.
    if (optionWord & RegularExpression)
        replacerStale = true;
}

DRegularExpression Search::expressionFor(const QString &findText, int options)
{
    const QString pattern = options & RegularExpression ? findText : QRegularExpression::escape(findText);
    // Lets ^ match at the start of each line, which the prefix for IgnoreComments below depends
    // on.
    QRegularExpression::PatternOptions patternOptions = QRegularExpression::MultilineOption;
    if (!(options & MatchCase))
        patternOptions |= QRegularExpression::CaseInsensitiveOption;
    DRegularExpression plain(pattern, patternOptions);
    // One that is not valid alone stays as it is, so that its own error is reported.
    if (!(options & (MatchWholeWords | IgnoreComments)) || !plain.isValid())
        return plain;
    // The user's expression as one group, so that its alternatives and captures keep their meaning.
    // A quote left open at its end (\Q without \E) or a comment of the extended syntax ((?x) ... #)
    // takes the group's closing parenthesis: then \E ends the quote (and is nothing outside one),
    // and where the group is still open after it, only a comment can hold it, which a line feed
    // ends (in the extended syntax a line feed is no character to match).
    DRegularExpression wrapped;
    // The closings are tried in turn until one is valid. For "\Qx" the first gives "(?:\Qx)",
    // where the quote swallows the parenthesis; the second gives "(?:\Qx\E)", which compiles.
    // Without the group, whole words for "a|b" would read "\ba|b\b" and bind each \b to one
    // alternative only.
    for (const QLatin1String close : {QLatin1String(")"), QLatin1String("\\E)"), QLatin1String("\\E\n)")}) {
        QString group = QStringLiteral("(?:") + pattern + close;
        if (options & MatchWholeWords)
            group = QStringLiteral("\\b") + group + QStringLiteral("\\b");
        // From the line's start to the match no '$' may occur, so in "AB $ AB" the second AB is
        // out of reach. \K then drops the text passed over, and the match starts at the found text
        // itself.
        if (options & IgnoreComments)
            group = QStringLiteral("^[^\\$\\n]*?\\K") + group;
        wrapped = DRegularExpression(group, patternOptions);
        if (wrapped.isValid())
            break;
    }
    // If no closing helped, the last attempt is returned and is not valid; the runs check
    // isValid() before they match.
    return wrapped;
}

void Search::updateReplacer()
{
    // Has to come before the test of replacerStale, because rebuilding the expression can set that
    // flag.
    updateExpression();
    if (!replacerStale)
        return;
    if (optionWord & RegularExpression)
        regularExpressionReplacer = DRegularExpressionReplacer(replaceString, regularExpression);
    else
        regularExpressionReplacer = DRegularExpressionReplacer(replaceString, DRegularExpression());
    replacerStale = false;
}

// Belongs at the start of a run: a stop, an error or a limit left from an earlier run would
// otherwise end or colour the new one. Starting the clock also delays the first progress call by
// 100 ms.
void Search::resetFailures()
{
    failedCount = 0;
    failedError.clear();
    regularExpressionReplacer.clearErrorString();
    limitError.clear();
    stopped = false;
    pulseClock.start();
}

void Search::recordLimit(const QSharedPointer<DFile> &file, QStringView text, int position, bool stopped)
{
    // Only the first limit of a run is kept; later ones leave the message as it is.
    if (!limitError.isEmpty())
        return;
    const QString name = file ? file->fileInfo.fileName() : QString();
    const int line = DRegularExpression::limitLine(text, position);
    // A replace leaves a text it could not match whole as it was.
    limitError = stopped || (optionWord & Replace) ? DRegularExpression::limitReport(name, line)
                                                   : DRegularExpression::limitSkipReport(name, line);
}

// Tells whether the run should end. Once stopped it keeps answering true without asking again, so
// nested loops all end. Without a progress function it does not stop a run.
bool Search::pulse()
{
    if (stopped)
        return true;
    if (!progress || pulseClock.elapsed() < 100)
        return false;
    stopped = progress();
    // Restarted after the call, so the time spent in progress() does not count: even if it takes
    // 300 ms, the matching then gets its 100 ms before the next call.
    pulseClock.start();
    return stopped;
}

// Gives the replacement for one match, or false if the script failed; the text is then not to be
// used. The replacer must be current, so updateReplacer() comes before the first call of a run.
bool Search::replacementFor(const DRegularExpressionMatch &match, QString *text)
{
    bool ok = true;
    *text = regularExpressionReplacer.getReplaceText(match, &ok);
    if (ok)
        return true;
    // The count is tested before it goes up, so the error text of the first failure is the one
    // kept for outputFailures().
    if (!failedCount++)
        failedError = regularExpressionReplacer.errorString();
    return false;
}

void Search::outputFailures()
{
    if (failedCount)
        emit outputText(tr("  ERROR: replacement script failed - %1").arg(failedError));
}

bool Search::matchesFile(const QSharedPointer<DFile> &file, bool preferDocument)
{
    resetFailures();
    updateExpression();
    if (!file || !regularExpression.isValid())
        return false;
    const QString text = file->text(preferDocument);
    const DRegularExpressionMatch match = regularExpression.match(text);
    // A text that could not be matched through may still hold a match, so the file is kept as a
    // hit and the limit recorded, instead of the file dropping out unnoticed.
    if (match.limitReached()) {
        recordLimit(file, text, match.limitOffset, match.limitStopped);
        return true;
    }
    return match.hasMatch();
}

// Counts the matches, or with the Replace option replaces them and returns the number replaced.
// Positions refer to the unchanged text throughout, because the new text is built beside it and
// set once at the end.
int Search::replaceAllInText(const QSharedPointer<DFile> &file, bool preferDocument)
{
    resetFailures();
    updateExpression();
    if (!file || !regularExpression.isValid())
        return 0;
    const QString text = file->text(preferDocument);
    int count = 0;
    // Without conditions and replacements the plain Qt iterator is enough; the qualified call goes
    // past the class's own globalMatch().
    if (!(optionWord & Replace) && regularExpression.conditions.isEmpty()) {
        QRegularExpressionMatchIterator plain = regularExpression.QRegularExpression::globalMatch(text);
        int resume = 0;
        DRegularExpression::LimitState limits;
        do {
            while (plain.hasNext() && !pulse()) {
                // The end of the last match taken, handed to resumeAfterLimit() so that counting
                // can go on after a limit.
                resume = plain.next().capturedEnd();
                ++count;
            }
        } while (!stopped && DRegularExpression::resumeAfterLimit(plain, text, resume, limits));
        if (limits.reached())
            recordLimit(file, text, limits.firstLine, limits.stopped);
        // A stopped count returns what it had reached, unlike a stopped replace, which returns 0.
        return count;
    }
    DRegularExpressionMatchIterator it = regularExpression.globalMatch(text);
    if (!(optionWord & Replace)) {
        for (; it.hasNext() && !pulse(); it.next())
            ++count;
        if (it.limitReached())
            recordLimit(file, text, it.limitOffset, it.limitStopped());
        return count;
    }
    updateReplacer();
    QString result;
    int copied = 0;
    QString replacement;
    // Pieces between the matches and the replacements are joined in turn. With "b" replaced by
    // "XX" in "abcabc", the first match adds "a" and "XX" and sets copied to 2, the second adds
    // "ca" and "XX" and sets it to 5, and the tail "c" completes "aXXcaXXc".
    while (it.hasNext() && !pulse()) {
        const DRegularExpressionMatch match = it.next();
        // A failed replacement leaves copied where it is, so the matched text goes over unchanged
        // with the next piece.
        if (!replacementFor(match, &replacement))
            continue;
        result += text.midRef(copied, match.capturedStart() - copied);
        result += replacement;
        copied = match.capturedEnd();
        ++count;
    }
    if (it.limitReached())
        recordLimit(file, text, it.limitOffset, it.limitStopped());
    // A text not matched to its end, or a stopped call, is left as it was.
    if (stopped || limitReached())
        return 0;
    // Without a replacement the file's text is not set at all.
    if (count > 0) {
        result += text.midRef(copied);
        file->setText(result, preferDocument);
    }
    return count;
}

bool Search::ensureWritable(Editor *editor)
{
    if (!editor->isReadOnly())
        return true;
    // No is the default button, so a plain Enter keeps the file read-only.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        editor, QCoreApplication::applicationName() + QStringLiteral(" - Search"),
        tr("This file is currently set to read-only and cannot be modified:\n'%1'\n\nDo you want to unset the "
           "read-only state and continue replacing?")
            .arg(editor->windowTitle()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        editor->setReadOnly(false);
    // The editor's state is read again instead of relying on the answer, so true means that it can
    // be written now.
    return !editor->isReadOnly();
}

QString Search::optionsLine() const
{
    // The table holds the untranslated names, marked for translation; tr() runs at each call and
    // so follows the current language. The line keeps the table's order, as in " options: match
    // case; wrap search".
    static const struct
    {
        Option flag;
        const char *name;
    } names[] = {{MatchCase, QT_TR_NOOP("match case")},
                 {MatchWholeWords, QT_TR_NOOP("match whole word")},
                 {IgnoreComments, QT_TR_NOOP("ignore comments")},
                 {RegularExpression, QT_TR_NOOP("regular expression")},
                 {ReverseDirection, QT_TR_NOOP("reverse direction")},
                 {WrapSearch, QT_TR_NOOP("wrap search")},
                 {ExtendSelection, QT_TR_NOOP("extend selection")},
                 // A header is written for the results it comes with: "[none]" read as though they were off.
                 {OutputResults, QT_TR_NOOP("output results")}};
    QStringList set;
    for (const auto &name : names) {
        if (optionWord & name.flag)
            set << tr(name.name);
    }
    return tr(" options: %1").arg(set.isEmpty() ? tr("[none]") : set.join(QStringLiteral("; ")));
}

// With changesOnly and the same title as last time, only the lines whose setting changed are
// written: after a new replacement text alone, just the "replace with" line. The change flags are
// only read here; searchNextInEditor() clears them.
bool Search::outputHeader(const QString &title, bool changesOnly)
{
    QStringList lines;
    const bool all = !changesOnly || title != lastHeaderTitle;
    if (all) {
        lines << tr("START: %1").arg(title);
        lastHeaderTitle = title;
    }
    if (all || findTextChanged)
        lines << tr(" find what: %1").arg(shownOnOneLine(findString));
    if (all || optionsChanged)
        lines << optionsLine();
    if ((optionWord & Replace) && (all || replacementChanged))
        lines << tr(" replace with: %1").arg(shownOnOneLine(replaceString));
    // If nothing changed, no text is sent, not even an empty line.
    if (!lines.isEmpty())
        emit outputText(lines.join(QLatin1Char('\n')));
    return true;
}

// Walks the document's matches in the chosen range and calls visit for each one accepted. The
// match type depends on the branch taken below, so visit must accept both QRegularExpressionMatch
// and DRegularExpressionMatch. Visit must not edit the document: a new revision ends the walk.
template<typename Visit> void Search::forEachMatch(Editor *editor, Visit visit)
{
    updateExpression();
    DDocument *document = editor->document();
    if (!document || !regularExpression.isValid())
        return;
    const QString text = document->text();
    int start = 0;
    // A negative end means no upper bound, for a walk over the whole document.
    int end = -1;
    // If both selection bits are set, the stream selection wins.
    const bool block = !(optionWord & StreamSelection) && (optionWord & BlockSelection);
    if (optionWord & (StreamSelection | BlockSelection)) {
        const QTextCursor range = editor->editCursor();
        start = range.selectionStart();
        end = range.selectionEnd();
        if (block) {
            // The block's lines from edge to edge, whichever corner the selection was drawn from.
            const QTextBlock last = document->findBlock(end);
            start = document->findBlock(start).position();
            // A block's length includes its separator: a line of 5 characters at position 10 has
            // length 6, so the end is 15, just after its last character.
            end = last.position() + last.length() - 1;
        }
    }
    const int leftColumn = editor->startColumn();
    const int rightColumn = editor->endColumn();
    // The walk lets the event loop run: a change of the document meanwhile, or the editor's
    // closing, stops it.
    const int revision = document->revision();
    const QPointer<Editor> alive(editor);
    // False when the walk stops.
    const auto consider = [&](const auto &match) {
        // The order matters: pulse() may let the editor close, so the editor is tested after it,
        // and the document is touched only if the editor is still there.
        if (pulse() || !alive || document->revision() != revision) {
            stopped = true;
            return false;
        }
        // Matches come in ascending order, so once one reaches past the range, no later one can
        // fit. This ends the walk without marking the run as stopped.
        if (end >= 0 && match.capturedEnd() > end)
            return false;
        if (block) {
            // Columns are visual, tabs expanded, as the block shows and copies them.
            const QTextBlock line = document->findBlock(match.capturedStart());
            const int left = line.position() + DUtilities::positionForColumn(line, leftColumn, editor->tabStop);
            const int right = line.position() + DUtilities::positionForColumn(line, rightColumn, editor->tabStop);
            // A match outside the columns is passed over and the walk goes on. With columns 8 to
            // 16 and no tabs, a line at position 100 allows 108 to 116, so a match from 110 to 118
            // is left out.
            if (match.capturedStart() < left || match.capturedEnd() > right)
                return true;
        }
        visit(match);
        return true;
    };
    if (regularExpression.conditions.isEmpty()) {
        QRegularExpressionMatchIterator it = regularExpression.QRegularExpression::globalMatch(text, start);
        int resume = start;
        bool going = true;
        DRegularExpression::LimitState limits;
        do {
            while (going && it.hasNext()) {
                const QRegularExpressionMatch match = it.next();
                going = consider(match);
                resume = match.capturedEnd();
            }
        } while (going && (end < 0 || resume < end) && DRegularExpression::resumeAfterLimit(it, text, resume, limits));
        // A limit met behind the range says nothing about the selection and is not reported.
        if (limits.reached() && (end < 0 || limits.firstLine < end))
            recordLimit(editor->file, text, limits.firstLine, limits.stopped);
    } else {
        DRegularExpressionMatchIterator it = regularExpression.globalMatch(text, start);
        bool going = true;
        while (going && it.hasNext())
            going = consider(it.next());
        if (it.limitReached() && (end < 0 || it.limitOffset < end))
            recordLimit(editor->file, text, it.limitOffset, it.limitStopped());
    }
    if (!alive || document->revision() != revision)
        stopped = true;
}

// Works in two steps, collecting first and editing afterwards, since an edit during the walk would
// change the revision and stop it. Returns the number of matches found, or of replacements that
// succeeded.
int Search::searchAllInEditor(Editor *editor, bool silent, bool append)
{
    resetFailures();
    const bool replace = optionWord & Replace;
    if (replace && !ensureWritable(editor))
        return 0;
    // Replacements need the matches; a plain find needs only their ranges.
    QVector<DRegularExpressionMatch> matches;
    QVector<Editor::Selection> selections;
    const int revision = editor->document() ? editor->document()->revision() : 0;
    const QPointer<Editor> alive(editor);
    // Turns a match of the plain iterator into the type that the replacer takes.
    const auto toMatch
        = [this](const QRegularExpressionMatch &match) { return DRegularExpressionMatch(match, regularExpression); };
    forEachMatch(editor, [&](const auto &match) {
        if (replace) {
            if constexpr (std::is_same_v<std::decay_t<decltype(match)>, DRegularExpressionMatch>)
                matches.append(match);
            else
                matches.append(toMatch(match));
        } else {
            selections.append({match.capturedStart(), match.capturedLength()});
        }
    });
    if (!alive)
        return 0;
    // A replace that could not match the whole text, or was stopped, changes nothing.
    if (replace && (stopped || limitReached()))
        matches.clear();
    // Matches of a text that changed meanwhile are void.
    if (stopped && editor->document() && editor->document()->revision() != revision)
        selections.clear();
    // A stopped find in an unchanged text keeps and counts what it had found; a replace had its
    // matches cleared above and counts 0.
    int count = replace ? matches.size() : selections.size();
    QTextCharFormat format = findCharFormat;
    const bool replacing = replace && count > 0;
    if (replacing) {
        updateReplacer();
        format = replaceCharFormat;
        QTextCursor cursor(editor->document());
        // The edit block reports one change over the whole span, which would collapse the kept
        // highlights inside it: they are moved past each replacement here instead.
        QVector<Editor::Selection> kept = append ? editor->selections : QVector<Editor::Selection>();
        // The matches hold positions of the old text. If two matches of 3 characters at 0 and 10
        // become 5 characters each, the offset is 2 after the first and the second is replaced at
        // 12.
        int offset = 0;
        QString replacement;
        // Counted anew, because matches whose script fails are not replacements.
        count = 0;
        for (const DRegularExpressionMatch &match : qAsConst(matches)) {
            if (!replacementFor(match, &replacement))
                continue;
            // The edit block opens with the first replacement that succeeds, so a run of failures
            // leaves the undo history alone; the same count decides below whether to close it.
            if (!count++)
                cursor.beginEditBlock();
            const int start = match.capturedStart() + offset;
            cursor.setPosition(start);
            cursor.setPosition(start + match.capturedLength(), QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
            const int inserted = cursor.position() - start;
            selections.append({start, inserted});
            offset += inserted - match.capturedLength();
            // For a match from 10 to 13 replaced by 5 characters, a highlight at 20 moves to 22,
            // and one from 12 to 15, which overlaps it, becomes empty at 10. Highlights that end
            // at or before 10 stay.
            for (Editor::Selection &s : kept) {
                if (s.start >= start + match.capturedLength())
                    s.start += inserted - match.capturedLength();
                else if (s.start + s.length > start)
                    s = {qMin(s.start, start), 0};
            }
        }
        if (count)
            cursor.endEditBlock();
        if (append && count)
            editor->setSelections(kept, true);
    }
    // A silent run has made its replacements by now, but leaves tags, highlights and all messages
    // out.
    if (silent)
        return count;

    if (!replacing && (optionWord & Tag)) {
        for (const Editor::Selection &selection : qAsConst(selections))
            editor->tagBlocks(selection);
    }
    // A replace run that found nothing keeps the kept replacements' colour.
    editor->selectionColor = (replace ? replaceCharFormat : format).background().color();
    if (append)
        editor->addSelections(selections, true);
    else
        editor->setSelections(selections, false);
    if (optionWord & OutputResults) {
        emit outputBlockSelections(editor, selections, resultFormat, format);
        QString total;
        if (replace)
            total = tr(" replaced %1 occurrences");
        else if (optionWord & Tag)
            total = tr(" tagged %1 occurrences");
        else
            total = tr(" found %1 occurrences");
        emit outputText(total.arg(count));
    }
    outputFailures();
    if (limitReached())
        emit outputText(QStringLiteral("  ") + limitError);
    return count;
}

// Acts first on the match of the previous call, then looks for the next one. Replacing a match
// therefore takes two calls: one selects it, the following one replaces it and moves on.
bool Search::searchNextInEditor(Editor *editor)
{
    resetFailures();
    QTextCursor cursor = editor->editCursor();
    DDocument *document = editor->document();
    const QString path = editor->file->path();

    // The earlier match counts only while the expression is unchanged and the cursor has not moved
    // since; otherwise this call only searches.
    if ((optionWord & (Tag | Replace)) && previousFound && !expressionStale && cursor.isCopyOf(previousCursor)) {
        if (optionWord & Tag)
            editor->tagBlocks(cursor);
        bool replaced = false;
        if (optionWord & Replace) {
            // Refusing leaves the remembered match and cursor as they were, so a repeated call
            // asks again. The false returned here does not mean that nothing was found.
            if (!ensureWritable(editor))
                return false;
            updateReplacer();
            QString replacement;
            if (replacementFor(previousMatch, &replacement)) {
                const int anchor = cursor.selectionStart();
                cursor.insertText(replacement);
                const int end = cursor.position();
                // After the insertion the cursor stands behind the new text. It is set to cover
                // that text, so that the report shows it: a replacement "xyz" at 5 is selected
                // from 5 to 8.
                cursor.setPosition(anchor);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                editor->setTextCursor(cursor);
                replaced = true;
            }
        }
        if ((optionWord & OutputResults) && (replaced || !(optionWord & Replace)))
            emit outputBlockCursor(path, cursor, resultFormat, replaceCharFormat);
    }

    updateExpression();
    const bool backward = optionWord & ReverseDirection;
    QTextCursor found = document->find(regularExpression, cursor, backward, &previousMatch);
    // Text the matching could not get through is not passed over by wrapping.
    if (previousMatch.limitReached())
        recordLimit(editor->file, document->text(), previousMatch.limitOffset, previousMatch.limitStopped);
    if (found.isNull() && !limitReached() && (optionWord & WrapSearch) && !(optionWord & ExtendSelection)) {
        // The character count includes the final paragraph separator, so the last cursor position
        // is one less: "abc" counts 4 and ends at 3.
        const int end = document->characterCount() - 1;
        // If the search already began at the place where a wrapped one would begin, the whole text
        // has been covered and a second pass could find nothing new.
        if (cursor.position() != (backward ? end : 0)) {
            QTextCursor restart(document);
            restart.setPosition(backward ? end : 0);
            found = document->find(regularExpression, restart, backward, &previousMatch);
            if (previousMatch.limitReached())
                recordLimit(editor->file, document->text(), previousMatch.limitOffset, previousMatch.limitStopped);
            if (!found.isNull() && (optionWord & OutputResults))
                emit outputText(backward ? tr(" (wrapped to end of file)") : tr(" (wrapped to beginning of file)"));
        }
    }

    previousFound = !found.isNull();
    if (previousFound) {
        if (!(optionWord & Replace)) {
            if (optionWord & OutputResults) {
                // The file line heads the first result and is left out while results follow one
                // another in the same document. A search that finds nothing clears previousCursor,
                // so the next hit writes it again.
                if (previousCursor.isNull() || previousCursor.document() != found.document())
                    emit outputFile(path, tr(" file: '%1'").arg(editor->file->fileInfo.fileName()));
                emit outputBlockCursor(path, found, resultFormat, findCharFormat);
            }
            if (optionWord & ExtendSelection) {
                const int matchStart = found.selectionStart();
                const int matchEnd = found.selectionEnd();
                // The far end of the selection stays put. Forward from anchor 10, a match from 20
                // to 25 gives 10 to 25. Backward with the cursor at 30, the same match gives 20 to
                // 30, and the position stays at 30 for the next extension.
                if (backward) {
                    found.setPosition(matchStart);
                    found.setPosition(cursor.position(), QTextCursor::KeepAnchor);
                } else {
                    found.setPosition(cursor.anchor());
                    found.setPosition(matchEnd, QTextCursor::KeepAnchor);
                }
            }
        }
        editor->setTextCursor(found);
        editor->ensureCursorVisible();
    }
    // Taken from the editor after the selection was set, as the reference for the next call's
    // check whether the cursor has moved; null if nothing was found.
    previousCursor = previousFound ? editor->textCursor() : QTextCursor();
    findTextChanged = false;
    optionsChanged = false;
    // A plain find does not use up a changed replacement text; the next header for a replace still
    // shows it.
    if (optionWord & Replace)
        replacementChanged = false;
    outputFailures();
    if (limitReached())
        emit outputText(QStringLiteral("  ") + limitError);
    return previousFound;
}
