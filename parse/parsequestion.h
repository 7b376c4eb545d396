#ifndef PARSEQUESTION_H
#define PARSEQUESTION_H

#include <QFlags>
#include <QString>

#include <functional>

// A question of a parse run or of its output, as a value: what is asked (a warning, a question or
// a notice), the answers it offers and the one taken by default. The dialog asks it as a box; a
// test answers it itself.
class ParseQuestion
{
public:
    enum Kind { Warning, Question, Information };
    enum Answer {
        NoAnswer = 0,
        Ok = 0x1,
        Yes = 0x2,
        YesToAll = 0x4,
        No = 0x8,
        NoToAll = 0x10,
        Retry = 0x20,
        Ignore = 0x40,
        Abort = 0x80,
        Cancel = 0x100
    };
    Q_DECLARE_FLAGS(Answers, Answer)
    // The answer chosen; NoAnswer when the question was closed without one of its answers.
    using Ask = std::function<Answer(const ParseQuestion &question)>;

    ParseQuestion(Kind kind, const QString &text, Answers answers, Answer byDefault = NoAnswer)
        : kind(kind), text(text), answers(answers), byDefault(byDefault)
    {
    }

    Kind kind;
    QString text;
    Answers answers;
    // NoAnswer: the box's own choice.
    Answer byDefault;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ParseQuestion::Answers)

#endif // PARSEQUESTION_H
