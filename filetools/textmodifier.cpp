#include "filetools/textmodifier.h"

#include "core/card/replacementsink.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "core/text/replacedtext.h"

#include <QCoreApplication>
#include <QTextCursor>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("ModifyDialog", text);
}

// The operations over a text, each a pass of edits over the characters from start up to tail
// characters before the text's end; the text follows each pass. The final line break is added
// to a text that lacks it (documentNewline: to a text that is not empty). Without keepResult the
// last pass only hands its edits on, and text is left null.
QStringList runPasses(QString &text, const TextModifier::Options &options, bool documentNewline, int start, int tail,
                      ConversionOptions::Form cards, ConversionNotes *notes, ReplacementSink *sink,
                      bool keepResult = true, const QVector<int> &heldLines = QVector<int>())
{
    const bool newline
        = options.ensureNewline && !text.endsWith(QLatin1Char('\n')) && !(documentNewline && text.isEmpty());
    int passesLeft = int(newline) + int(options.expandTabs) + int(options.convertCards) + int(options.trimTrailing);
    QStringList changes;
    const auto pass = [&](qint64 reserve, auto operation) {
        const bool last = --passesLeft == 0;
        ReplacedText rewrite(text, sink, reserve,
                            last && !keepResult ? ReplacedText::Result::Dropped : ReplacedText::Result::Built);
        const int count = operation(rewrite, qMax(start, text.size() - tail));
        text = rewrite.finish();
        return count;
    };
    if (newline) {
        pass(text.size() + 1, [&text](ReplacementSink &edits, int) {
            edits.add({text.size(), text.size(), QStringLiteral("\n")});
            return 1;
        });
        changes << TextModifier::newlineChange();
    }
    if (options.expandTabs) {
        if (const int count = pass(text.size() + text.size() / 8, [&](ReplacementSink &edits, int end) {
                return DUtilities::expandTabs(text, start, end, edits);
            }))
            changes << TextModifier::tabsChange(count);
    }
    if (options.convertCards) {
        if (const int count = pass(DUtilities::cardsReserve(text), [&](ReplacementSink &edits, int end) {
                return DUtilities::convertCards(text, start, end, cards, options.format, options.forced,
                                                ConversionOptions::CardsChanged, notes, edits, heldLines);
            }))
            changes << TextModifier::cardsChange(count);
    }
    if (options.trimTrailing) {
        if (const int count
            = pass(0, [&](ReplacementSink &edits, int end) { return DUtilities::trimTrailing(text, start, end, edits); }))
            changes << TextModifier::whitespaceChange(count);
    }
    return changes;
}

} // namespace

QString TextModifier::newlineChange()
{
    return translated("new line added at end");
}

QString TextModifier::tabsChange(int count)
{
    return translated("%1 tabs converted to spaces").arg(count);
}

QString TextModifier::cardsChange(int count)
{
    return translated("%1 cards converted").arg(count);
}

QString TextModifier::whitespaceChange(int count)
{
    return translated("%1 whitespace characters removed").arg(count);
}

QStringList TextModifier::modifyText(QString &text, const Options &options, bool checkOnly, ConversionNotes *notes,
                                     ReplacementSink *edits)
{
    if (!checkOnly)
        return runPasses(text, options, false, 0, 0, ConversionOptions::FileCards, notes, edits);
    QStringList changes;
    if (options.ensureNewline && DUtilities::ensureNewline(text, true))
        changes << newlineChange();
    if (options.expandTabs) {
        if (const int count = DUtilities::expandTabs(text, true))
            changes << tabsChange(count);
    }
    if (options.convertCards) {
        if (const int count = DUtilities::convertCards(text, options.format, options.forced, true,
                                                       ConversionOptions::CardsChanged, notes))
            changes << cardsChange(count);
    }
    if (options.trimTrailing) {
        if (const int count = DUtilities::trimTrailing(text, true))
            changes << whitespaceChange(count);
    }
    return changes;
}

QStringList TextModifier::modifyDocument(DDocument *document, const QTextCursor *selection, const Options &options,
                                         ConversionNotes *notes, const DocumentRewrite::Pause &pause, bool *failed,
                                         const QVector<int> &heldLines)
{
    // The operations change only the text inside the selection, so its start and its distance from
    // the document's end stay; each operation gets the range as the previous one left it.
    const int start = selection ? selection->selectionStart() : 0;
    const int tail = selection ? document->characterCount() - 1 - selection->selectionEnd() : 0;
    QStringList changes;
    // The document's text after the passes is its own business: it is not built beside it.
    const bool done = DocumentRewrite::run(
        document,
        [&](const QString &lines, ReplacementSink &sink) {
            QString text = lines;
            changes = runPasses(text, options, true, start, tail, ConversionOptions::DocumentCards, notes, &sink, false,
                                heldLines);
            return text;
        },
        pause);
    if (failed)
        *failed = !done;
    return done ? changes : QStringList();
}
