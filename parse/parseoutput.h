#ifndef PARSEOUTPUT_H
#define PARSEOUTPUT_H

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

class ParseTable;

// Where the rows of a parse run go: prepared before the walk, given each text table by table,
// finished when the run ends, where it keeps or drops what it took. The questions and the report
// lines of an output are callbacks: the dialog shows boxes, a test answers them itself.
class ParseOutput
{
public:
    enum BoxKind { Warning, Question, Information };
    // Shows a box and returns the button chosen.
    using Ask = std::function<int(BoxKind kind, const QString &text, QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton)>;
    struct Callbacks
    {
        Ask ask;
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
    int warn(const QString &text, QMessageBox::StandardButtons buttons) const
    {
        return callbacks.ask(Warning, text, buttons, QMessageBox::NoButton);
    }
    int ask(const QString &text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) const
    {
        return callbacks.ask(Question, text, buttons, defaultButton);
    }
    void inform(const QString &text) const { callbacks.ask(Information, text, QMessageBox::Ok, QMessageBox::NoButton); }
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
