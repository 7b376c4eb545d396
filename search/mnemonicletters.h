#ifndef MNEMONICLETTERS_H
#define MNEMONICLETTERS_H

#include <QChar>
#include <QList>
#include <QSet>
#include <QString>

class QWidget;

// The mnemonic letters of a window's controls (the letter after "&" in the text of a button, a
// group box's title, a tab, a label with a buddy), and letters given to controls that a window
// shares with others, such as the rows of the scope box and the Ok button of the tool dialogs.
class MnemonicLetters
{
public:
    // The letter the text marks, upper-cased; a null QChar when it marks none ("&&" is a plain "&").
    static QChar of(const QString &text);
    // The text without its mark.
    static QString stripped(const QString &text);
    // The text that carries a control's letter: a button's text, a group box's title, the text of
    // a label with a buddy; empty for any other control.
    static QString textOf(const QWidget *control);
    // The letters that the controls of root (its tab bars' tabs too) claim, in any state, but
    // those of the controls excepted.
    static QSet<QChar> claimed(const QWidget *root, const QList<QWidget *> &except = {});
    // Gives each control, in order, the first letter of its text that no other control of root
    // claims; a control whose letters are all claimed keeps its text without a mark.
    static void giveFreeLetters(QWidget *root, const QList<QWidget *> &controls);
    // Takes the mark off a control's text (a Cancel button, which Escape presses, where a style gave
    // it one).
    static void dropLetter(QWidget *control);

private:
    static void setTextOf(QWidget *control, const QString &text);
};

#endif // MNEMONICLETTERS_H
