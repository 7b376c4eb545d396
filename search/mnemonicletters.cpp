/*
 * Reads, strips and assigns the "&" marks in widget texts. giveFreeLetters() first clears the
 * marks of its controls, then collects what the other controls under root claim, and hands out
 * letters in list order, adding each to the taken set so that no two of its controls share one. A
 * literal "&" is written "&&" in a control's text but singly in plain text, so it must be doubled
 * again before plain text goes back to a control.
 */
#include "search/mnemonicletters.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

QChar MnemonicLetters::of(const QString &text)
{
    // Stops one short of the end, so a lone "&" in last place marks nothing. "A && &B" gives B:
    // the pair is stepped over as a whole.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toUpper();
    }
    return QChar();
}

QString MnemonicLetters::stripped(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // Of "&&" one is kept, of a mark none: "&Find && Go" becomes "Find & Go". A lone "&" at
        // the end stays as text.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            if (text.at(i + 1) == QLatin1Char('&'))
                plain += text.at(++i);
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

QString MnemonicLetters::textOf(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *box = qobject_cast<const QGroupBox *>(control))
        return box->title();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->buddy() ? label->text() : QString();
    return QString();
}

void MnemonicLetters::setTextOf(QWidget *control, const QString &text)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *box = qobject_cast<QGroupBox *>(control))
        box->setTitle(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
}

QSet<QChar> MnemonicLetters::claimed(const QWidget *root, const QList<QWidget *> &except)
{
    QSet<QChar> letters;
    for (const QWidget *control : root->findChildren<QWidget *>()) {
        if (except.contains(const_cast<QWidget *>(control)))
            continue;
        if (const auto *tabs = qobject_cast<const QTabBar *>(control)) {
            for (int i = 0; i < tabs->count(); ++i)
                letters.insert(of(tabs->tabText(i)));
            continue;
        }
        letters.insert(of(textOf(control)));
    }
    // Texts without a mark have put a null QChar into the set.
    letters.remove(QChar());
    return letters;
}

void MnemonicLetters::giveFreeLetters(QWidget *root, const QList<QWidget *> &controls)
{
    for (QWidget *control : controls)
        dropLetter(control);
    QSet<QChar> taken = claimed(root, controls);
    for (QWidget *control : controls) {
        const QString plain = stripped(textOf(control));
        for (int i = 0; i < plain.size(); ++i) {
            const QChar letter = plain.at(i).toUpper();
            if (!plain.at(i).isLetter() || taken.contains(letter))
                continue;
            taken.insert(letter);
            // For "R&D" with R taken, i is 2: marked becomes "R&&D" and the mark goes in at 2 + 1
            // = 3, giving "R&&&D".
            QString marked = plain;
            marked.replace(QLatin1String("&"), QLatin1String("&&"));
            // Each "&" before the letter, doubled, moves it on by one.
            marked.insert(i + plain.left(i).count(QLatin1Char('&')), QLatin1Char('&'));
            setTextOf(control, marked);
            break;
        }
    }
}

void MnemonicLetters::dropLetter(QWidget *control)
{
    const QString text = textOf(control);
    if (!of(text).isNull()) {
        QString plain = stripped(text);
        setTextOf(control, plain.replace(QLatin1String("&"), QLatin1String("&&")));
    }
}
