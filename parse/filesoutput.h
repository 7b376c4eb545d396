#ifndef FILESOUTPUT_H
#define FILESOUTPUT_H

#include "parse/parseoutput.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <vector>

class FileWriter;

// The rows of each table written as delimited text to the file the mask names with the table's
// Name in place of its star. The files are written as every save writes (FileWriter, in the mode
// of "file/saveMode"): their old bytes stay until the run is kept.
class FilesOutput : public ParseOutput
{
    Q_DECLARE_TR_FUNCTIONS(FilesOutput)

public:
    // inputs: the files the run parses, as far as they are known before it (disk paths).
    FilesOutput(const QString &mask, const QStringList &inputs, const Callbacks &callbacks);
    ~FilesOutput() override;

    // Refuses a file of the inputs, asks before an existing file is replaced, opens every file.
    bool prepare(QList<ParseTable> &tables) override;
    int write(const QString &text, int table) override;
    void finish(Ending ending) override;

    // Whether the path names an output file of the run or a temporary file of its write.
    bool isWriting(const QString &path) const;

private:
    QString mask;
    QStringList inputs;
    std::vector<std::unique_ptr<FileWriter>> writers;
};

#endif // FILESOUTPUT_H
