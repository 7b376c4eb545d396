#ifndef PARSEOUTPUT_H
#define PARSEOUTPUT_H

#include "parse/parsequestion.h"

#include <QList>
#include <QString>

#include <functional>

class ParseTable;

// Where the rows of a parse run go: prepared before the walk, given each text table by table,
// finished when the run ends, where it keeps or drops what it took. The questions (values) and the
// report lines of an output are callbacks: the dialog shows boxes, a test answers them itself.
class ParseOutput
{
public:
    struct Callbacks
    {
        ParseQuestion::Ask ask;
        // A line of the run's report.
        std::function<void(const QString &line)> report;
    };
    // How the run ended: without a question, or with the user's answer to the keep question.
    enum Ending { Completed, Kept, Discarded };

    explicit ParseOutput(const Callbacks &callbacks) : callbacks(callbacks) { }
    virtual ~ParseOutput() = default;
    ParseOutput(const ParseOutput &) = delete;
    ParseOutput &operator=(const ParseOutput &) = delete;

    // Makes the output ready for the tables, which stay the run's; false when the run stops before
    // it starts (after a box that said why, or an answer that stopped it).
    virtual bool prepare(QList<ParseTable> &tables) = 0;
    // Parses a text into the output of the table with the index; negative when that failed (the
    // table's errorString says why).
    virtual int write(const QString &text, int table) = 0;
    // Keeps what the run wrote, or drops it when discarded.
    virtual void finish(Ending ending) = 0;
    // The failure of a table as the run's error box names it.
    virtual QString failure(const ParseTable &table) const;

protected:
    ParseQuestion::Answer warn(const QString &text, ParseQuestion::Answers answers) const
    {
        return callbacks.ask(ParseQuestion(ParseQuestion::Warning, text, answers));
    }
    ParseQuestion::Answer ask(const QString &text, ParseQuestion::Answers answers,
                              ParseQuestion::Answer byDefault = ParseQuestion::NoAnswer) const
    {
        return callbacks.ask(ParseQuestion(ParseQuestion::Question, text, answers, byDefault));
    }
    void inform(const QString &text) const
    {
        callbacks.ask(ParseQuestion(ParseQuestion::Information, text, ParseQuestion::Ok));
    }
    void report(const QString &line) const
    {
        if (callbacks.report)
            callbacks.report(line);
    }

    QList<ParseTable> *tables = nullptr;

private:
    Callbacks callbacks;
};

#endif // PARSEOUTPUT_H
