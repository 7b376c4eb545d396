#ifndef WINDOWSOUTPUT_H
#define WINDOWSOUTPUT_H

#include "parse/parseoutput.h"

#include <QStringList>

class MdiArea;

// The rows of each table gathered in memory, shown in a new editor window named after the table
// when the run is kept.
class WindowsOutput : public ParseOutput
{
public:
    WindowsOutput(MdiArea *area, const Callbacks &callbacks);

    bool prepare(QList<ParseTable> &tables) override;
    int write(const QString &text, int table) override;
    void finish(Ending ending) override;

private:
    MdiArea *area;
    QStringList documents;
};

#endif // WINDOWSOUTPUT_H
