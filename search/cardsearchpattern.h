#ifndef CARDSEARCHPATTERN_H
#define CARDSEARCHPATTERN_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The find expression and the replacement template of a search on one data field of small-field
// cards. Fields count ten of 8 characters per line: field 1 is the card name, 10 the continuation
// field, 11 the marker field of the first continuation line, and so on. The find value becomes a
// script condition on the field's text, the replace value a script that writes the field.
//
// Each builder returns the text with ok true, or the refusal message with ok false.
class CardSearchPattern
{
    Q_DECLARE_TR_FUNCTIONS(SearchDialog)

public:
    enum FindType { FindAsIs, FindChar, FindInteger, FindReal, FindFuzzy, FindIdList };
    enum ReplaceType { ReplaceAsIs, ReplaceChar, ReplaceInteger, ReplaceReal, ReplaceIntEq, ReplaceRealEq };

    // The controls of the card search.
    struct Input
    {
        QStringList cardNames; // the selected names; "[ALL]" stands for any card
        int findField = 2;
        int findType = FindAsIs;
        QString findText;
        int replaceField = 2;
        int replaceType = ReplaceAsIs;
        QString replaceText;
    };

    static const QString allCards;

    // The find expression; with replaceLayout it also captures the replace field and the gap.
    static QString findPattern(const Input &input, bool replaceLayout, bool *ok);
    // The replacement template for a match of findPattern(input, true, ...).
    static QString replaceTemplate(const Input &input, bool *ok);

    // The pieces.
    static QString findValue(int type, const QString &text, bool *ok);
    static QString replaceValue(int type, const QString &text, bool *ok);
    static QString cardNamePart(const QStringList &names);
    // The pattern from the end of the card-name field to the start of field n; position receives
    // the field's number within its line.
    static QString fieldSkip(int field, int *position);

private:
    // The refusal of a continuation marker field, or an empty text.
    static QString fieldRefusal(int field);
    // A "Char" value trimmed, or its refusal.
    static QString charValue(const QString &text, bool *ok);
    // A field value for a single-quoted script literal; escapes twice for a template.
    static QString scriptLiteral(const QString &value, bool forTemplate);
    static QString refuse(const QString &message, bool *ok);
};

#endif // CARDSEARCHPATTERN_H
