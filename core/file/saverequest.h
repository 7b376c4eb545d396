#ifndef SAVEREQUEST_H
#define SAVEREQUEST_H

#include "core/save/filewriter.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>

class DFile;

// A request to save one file, the same for the editor's save and every tool and export that writes
// a file: before anything is written it asks about an outside change of the file that its text does
// not know of and about bytes that did not decode and that the save would replace; the bytes go
// through FileWriter in the mode of "file/saveMode"; a change on disk that no notification has
// reported yet is found by the write and asked about as well. Without an asker every such question
// is answered No (runs that cannot ask skip the file and report error()).
class SaveRequest
{
    Q_DECLARE_TR_FUNCTIONS(SaveRequest)

public:
    // Where the text that is written comes from.
    enum Text {
        Document, // the file's attached document
        Stream, // the file's stream, read from it and changed
        Given // the stream set from elsewhere (a template), or bytes given to write()
    };
    enum Concern { OutsideChange, ReplacedBytes };
    enum Answer { Yes, No, Cancel };
    struct Question
    {
        Concern concern;
        QString path; // the file that is saved, native separators
        QString source; // ReplacedBytes: the file whose read replaced the bytes (path when its own)
        QString encoding; // ReplacedBytes: the name of that file's encoding
    };
    using Ask = std::function<Answer(const Question &)>;
    enum Outcome { Saved, Declined, Failed, Canceled };

    SaveRequest(const QSharedPointer<DFile> &file, Text text, Ask ask = Ask());

    // The text holds the text of another file, whose read replaced undecodable bytes when it did.
    void addSource(const QSharedPointer<DFile> &source);
    void addSource(const QString &path, bool bytesReplaced, int encoding);

    // Asks about the concerns that are known now and were not agreed to before.
    Outcome confirm();
    // confirm(), then the file's save of its text.
    Outcome save();
    // confirm(), then the bytes written to the file's path in place of its text.
    Outcome write(const QByteArray &bytes);

    // Why the file was not saved; empty after a save.
    QString error() const { return reason; }
    // How the writer's last write() went (Saved before any): a failure to open or to write.
    FileWriter::Result writeResult() const { return written; }

private:
    struct Source
    {
        QString path;
        QString encoding;
    };
    Outcome askAbout(const Question &question);
    bool outsideChangeKnown() const;

    QSharedPointer<DFile> file;
    Text text;
    Ask ask;
    QVector<Source> sources;
    bool outsideChangeAgreed = false;
    bool replacedBytesAgreed = false;
    QString reason;
    FileWriter::Result written = FileWriter::Saved;
};

#endif // SAVEREQUEST_H
