#ifndef TEXTMODIFIER_H
#define TEXTMODIFIER_H

#include "core/text/documentrewrite.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ConversionNotes;
class DDocument;
class ReplacementSink;
class QTextCursor;

// The modify tool's clean-ups, without widgets: the final line break, tabs to blanks, the card
// format and trailing blanks, run in that order on a text or on a document. Each returns the
// descriptions of the changes made, in the order of the operations.
class TextModifier
{
public:
    struct Options
    {
        bool ensureNewline = false;
        bool expandTabs = false;
        bool convertCards = false;
        bool trimTrailing = false;
        int format = 0; // CardFormat code
        bool forced = false;

        bool any() const { return ensureNewline || expandTabs || convertCards || trimTrailing; }
    };

    // The text form. With checkOnly every operation looks at the unchanged text and reports what
    // it would change (a card conversion: any card at all). notes, when given, receives what the
    // card conversion left as written and the reals it shortened (DUtilities::convertCards).
    // edits, when given, receives the edits of each operation as it goes (one pass each, not when
    // checking).
    static QStringList modifyText(QString &text, const Options &options, bool checkOnly,
                                  ConversionNotes *notes = nullptr, ReplacementSink *edits = nullptr);

    // The document form, as one undo step. With a selection the tabs, cards and trailing blanks
    // are taken inside it (the range follows each operation's edits); the final line break always
    // acts on the document's end. With a pause the work runs on the pool and the edits go in in
    // steps, the pause between them (DocumentRewrite); a document that went away meanwhile, or a
    // lack of memory, leaves the document as it was and gives failed. heldLines: the lines of the
    // cursors in the document; the card on such a line changes in an edit of its own, so that a
    // cursor in it stays in it.
    static QStringList modifyDocument(DDocument *document, const QTextCursor *selection, const Options &options,
                                      ConversionNotes *notes = nullptr,
                                      const DocumentRewrite::Pause &pause = DocumentRewrite::Pause(),
                                      bool *failed = nullptr, const QVector<int> &heldLines = QVector<int>());

    static QString newlineChange();
    static QString tabsChange(int count);
    static QString cardsChange(int count);
    static QString whitespaceChange(int count);
};

#endif // TEXTMODIFIER_H
