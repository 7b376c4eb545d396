#ifndef OUTPUTBLOCKDATA_H
#define OUTPUTBLOCKDATA_H

#include <QString>
#include <QTextBlockUserData>

// The link of one output line: a file, and a 0-based line and a character range in it.
class OutputBlockData : public QTextBlockUserData
{
public:
    OutputBlockData(const QString &filePath, int line, int start, int end)
        : filePath(filePath), line(line), start(start), end(end)
    {
    }

    QString filePath;
    int line;
    int start;
    int end;
};

#endif // OUTPUTBLOCKDATA_H
