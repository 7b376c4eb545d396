#ifndef TEXTMODIFIER_H
#define TEXTMODIFIER_H

#include <QString>
#include <QStringList>

class QTextCursor;
class QTextDocument;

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
    // it would change (a card conversion: any card at all). kept, when given, receives the names
    // of the cards that the conversion left as written because the solver reads them in small
    // field only.
    static QStringList modifyText(QString &text, const Options &options, bool checkOnly, QStringList *kept = nullptr);

    // The document form, as one edit block. With a selection the tabs, cards and trailing blanks
    // are taken inside it (the cursor's selection follows each operation's edits); the final line
    // break always acts on the document's end.
    static QStringList modifyDocument(QTextDocument *document, const QTextCursor *selection, const Options &options,
                                      QStringList *kept = nullptr);

    static QString newlineChange();
    static QString tabsChange(int count);
    static QString cardsChange(int count);
    static QString whitespaceChange(int count);
};

#endif // TEXTMODIFIER_H
