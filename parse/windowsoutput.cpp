/*
 * Gathers the text of each table in a string of its own and, unless the run is discarded, opens
 * the strings as files in the editor area; prepare must come first, as it sets the list and the
 * strings.
 */
#include "parse/windowsoutput.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "editor/mdiarea.h"
#include "parse/parsetable.h"

WindowsOutput::WindowsOutput(MdiArea *area, const Callbacks &callbacks) : ParseOutput(callbacks), area(area) { }

bool WindowsOutput::prepare(QList<ParseTable> &runTables)
{
    // Keeps only the address, so the caller's list must outlive finish.
    tables = &runTables;
    documents = QStringList();
    for (int i = 0; i < runTables.size(); ++i)
        documents.append(QString());
    return true;
}

int WindowsOutput::write(const QString &text, int table)
{
    return (*tables)[table].parseToDocument(text, &documents[table]);
}

void WindowsOutput::finish(Ending ending)
{
    for (int i = 0; ending != Discarded && area && i < tables->size(); ++i) {
        QSharedPointer<DFile> file = DFileFactory::getFile(tables->at(i).name, true);
        area->addFile(file);
        file->setText(documents.at(i), true);
    }
    documents.clear();
}
