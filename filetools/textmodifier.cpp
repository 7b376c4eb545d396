#include "filetools/textmodifier.h"

#include "core/ddocument.h"
#include "core/dutilities.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("ModifyDialog", text);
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

QStringList TextModifier::modifyText(QString &text, const Options &options, bool checkOnly, QStringList *kept)
{
    QStringList changes;
    if (options.ensureNewline && DUtilities::ensureNewline(text, checkOnly))
        changes << newlineChange();
    if (options.expandTabs) {
        if (const int count = DUtilities::expandTabs(text, checkOnly))
            changes << tabsChange(count);
    }
    if (options.convertCards) {
        if (const int count
            = DUtilities::convertCards(text, options.format, options.forced, checkOnly, DUtilities::CardsChanged, kept))
            changes << cardsChange(count);
    }
    if (options.trimTrailing) {
        if (const int count = DUtilities::trimTrailing(text, checkOnly))
            changes << whitespaceChange(count);
    }
    return changes;
}

QStringList TextModifier::modifyDocument(QTextDocument *document, const QTextCursor *selection, const Options &options,
                                         QStringList *kept)
{
    QStringList changes;
    DDocument *cards = qobject_cast<DDocument *>(document);
    QTextCursor block(document);
    block.beginEditBlock();
    if (options.ensureNewline && DUtilities::ensureNewline(document, false))
        changes << newlineChange();

    // The operations change only the text inside the selection, so its start and its distance from
    // the document's end stay; each operation gets the range as the previous one left it. (A cursor
    // whose whole selection was replaced would have collapsed.)
    const int start = selection ? selection->selectionStart() : 0;
    const int tail = selection ? document->characterCount() - selection->selectionEnd() : 0;
    const auto range = [document, start, tail]() {
        QTextCursor cursor(document);
        cursor.setPosition(start);
        cursor.setPosition(qMax(start, document->characterCount() - tail), QTextCursor::KeepAnchor);
        return cursor;
    };
    if (options.expandTabs) {
        if (const int count
            = selection ? DUtilities::expandTabs(range(), false) : DUtilities::expandTabs(document, false))
            changes << tabsChange(count);
    }
    if (options.convertCards && cards) {
        const int count = selection
            ? DUtilities::convertCards(range(), options.format, options.forced, DUtilities::CardsChanged, kept)
            : DUtilities::convertCards(cards, options.format, options.forced, DUtilities::CardsChanged, kept);
        if (count)
            changes << cardsChange(count);
    }
    if (options.trimTrailing) {
        if (const int count
            = selection ? DUtilities::trimTrailing(range(), false) : DUtilities::trimTrailing(document, false))
            changes << whitespaceChange(count);
    }
    block.endEditBlock();
    return changes;
}
