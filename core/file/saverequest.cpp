/*
 * Collects consent for what a save would overwrite or lose, then lets the bytes go out. Both
 * save() and write() run confirm() first, which puts each open concern to the callback and stops
 * at the first answer other than Yes. Agreements stay in the object, so a repeated call does not
 * ask about the same concern again. Sources have to be added before the save for their replaced
 * bytes to be asked about.
 */
#include "core/file/saverequest.h"

#include "core/file/dfile.h"
#include "core/file/fileencoding.h"

SaveRequest::SaveRequest(const QSharedPointer<DFile> &file, Text text, Ask ask)
    : file(file), text(text), ask(std::move(ask))
{
}

void SaveRequest::addSource(const QSharedPointer<DFile> &source)
{
    if (source)
        addSource(source->displayPath(), source->bytesReplaced, source->encoding);
}

void SaveRequest::addSource(const QString &path, bool bytesReplaced, int encoding)
{
    // Sources without replaced bytes are dropped, so a non-empty list alone means there is
    // something to ask.
    if (bytesReplaced)
        sources.append({path, FileEncoding::name(encoding)});
}

bool SaveRequest::outsideChangeKnown() const
{
    if (file->isNew || !file->isExternallyChanged)
        return false;
    // A stream's own save is reported like an outside change; the disk then still holds what it wrote.
    return text == Document || file->differsOnDisk();
}

SaveRequest::Outcome SaveRequest::askAbout(const Question &question)
{
    QString why;
    if (question.concern == OutsideChange)
        why = tr("The file has been changed on disk since it was last read or saved.");
    else if (question.source == question.path)
        why = tr("The file holds bytes that are not valid %1, which the save would replace.").arg(question.encoding);
    else
        why = tr("'%1' holds bytes that are not valid %2, which the save would replace.")
                  .arg(question.source, question.encoding);
    const Answer answer = ask ? ask(question) : No;
    // Saved means only "agreed" here and in confirm(): nothing has been written yet.
    if (answer == Yes)
        return Saved;
    reason = why;
    return answer == Cancel ? Canceled : Declined;
}

SaveRequest::Outcome SaveRequest::confirm()
{
    reason.clear();
    const QString path = file->displayPath();
    if (!outsideChangeAgreed && outsideChangeKnown()) {
        const Outcome outcome = askAbout({OutsideChange, path, QString(), QString()});
        if (outcome != Saved)
            return outcome;
        outsideChangeAgreed = true;
    }
    // One question stands for all replaced bytes. The file's own come first, unless the text is
    // Given and so was not read from it; otherwise the first source is named. With sources A and B
    // only A is shown, and a Yes settles both.
    if (!replacedBytesAgreed) {
        Source replaced;
        if (text != Given && file->bytesReplaced)
            replaced = {path, FileEncoding::name(file->encoding)};
        else if (!sources.isEmpty())
            replaced = sources.first();
        if (!replaced.path.isEmpty()) {
            const Outcome outcome = askAbout({ReplacedBytes, path, replaced.path, replaced.encoding});
            if (outcome != Saved)
                return outcome;
            replacedBytesAgreed = true;
        }
    }
    return Saved;
}

SaveRequest::Outcome SaveRequest::save()
{
    Outcome outcome = confirm();
    if (outcome != Saved)
        return outcome;
    const bool fromDocument = text == Document;
    // Noted before the save, so that a flag set afterwards shows that this save found the change.
    const bool knownChange = file->isExternallyChanged;
    if (file->save(fromDocument))
        return Saved;
    // The write found a change on disk that was not reported yet, and wrote nothing.
    if (!knownChange && file->isExternallyChanged && !outsideChangeAgreed) {
        outcome = askAbout({OutsideChange, file->displayPath(), QString(), QString()});
        if (outcome != Saved)
            return outcome;
        outsideChangeAgreed = true;
        // The only retry: a second failure ends as Failed with the file's error text.
        if (file->save(fromDocument))
            return Saved;
    }
    reason = file->errorString;
    return Failed;
}

SaveRequest::Outcome SaveRequest::write(const QByteArray &bytes)
{
    // A refusal returns before written is touched, so writeResult() still tells of the earlier
    // write.
    const Outcome outcome = confirm();
    if (outcome != Saved)
        return outcome;
    written = FileWriter::write(file->path(), bytes, &reason);
    if (written == FileWriter::Saved) {
        // The writer was handed reason to fill; clearing it keeps error() empty after success.
        reason.clear();
        return Saved;
    }
    return Failed;
}
