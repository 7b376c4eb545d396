#include "editor/linelengthlimit.h"

#include "core/file/dfile.h"
#include "core/file/fileencoding.h"
#include "core/text/longestline.h"

#include <QFile>

namespace {

// As many of the file's first bytes as its line ends are told by.
const int headSize = 1 << 16;

} // namespace

QString LineLengthLimit::refuseLongLines(const QSharedPointer<DFile> &file)
{
    QString text = file->text(false);
    if (!LongestLine::exceeds(text, maximum))
        return QString();
    const LongestLine longest = LongestLine::of(text);
    // A text of the program's own, not yet saved, stays with its file.
    if (!file->isNew && !file->isStreamModified)
        file->clearStream();
    text.clear();
    QString reason = tr("Line %L1 is %L2 characters long: the editor opens lines of at most %L3 characters.")
                         .arg(longest.number)
                         .arg(longest.length)
                         .arg(maximum);
    if (endsLinesInCarriageReturns(*file))
        reason += tr("\nIts lines end in carriage returns alone (CR), which the editor does not read as line ends.");
    return reason;
}

bool LineLengthLimit::stream(const QSharedPointer<DFile> &file, QString *tooLong, std::atomic<qint64> *bytesRead)
{
    if (!file->stream(bytesRead))
        return false;
    *tooLong = refuseLongLines(file);
    return tooLong->isEmpty();
}

bool LineLengthLimit::endsLinesInCarriageReturns(const DFile &file)
{
    QFile disk(file.fileInfo.absoluteFilePath());
    if (file.isNew || !disk.open(QIODevice::ReadOnly))
        return false;
    // Decoded, as UTF-16 and UTF-32 hold bytes 0x0D that are no carriage returns.
    const QString head = FileEncoding::decode(disk.read(headSize), file.encoding, true).text;
    for (int at = head.indexOf(QLatin1Char('\r')); at >= 0 && at + 1 < head.size();
         at = head.indexOf(QLatin1Char('\r'), at + 1)) {
        if (head.at(at + 1) != QLatin1Char('\n'))
            return true;
    }
    return false;
}
