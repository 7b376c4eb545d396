/*
 * Feeds an outline with files and profile rows and reads the result back as plain strings for
 * comparison. A test gives rows to search, which stores them in the outline, refreshes it and
 * waits for its watcher; outline then flattens the resulting item model. The profile state is
 * written straight into the outline's own members, so these must stay in step with that class.
 */
#include "tests/modeltree/contentsfixture.h"

#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "modeltree/dcontents.h"

#include <QStandardItemModel>
#include <QTest>

QSharedPointer<DFile> ContentsFixture::file(const ScratchFolder &folder, const QString &name, const QByteArray &text)
{
    QSharedPointer<DFile> file = DFileFactory::getFile(folder.write(name, text), false);
    // qFatal ends the whole test program here, so callers can use the document without checking
    // it.
    if (!file->document())
        qFatal("cannot load %s", qPrintable(name));
    return file;
}

void ContentsFixture::setProfile(DContents *contents, const QVector<QStringList> &rows, const QString &name)
{
    contents->profileName = name;
    contents->patterns.clear();
    contents->labels.clear();
    contents->colors.clear();
    for (const QStringList &row : rows) {
        // value() gives an empty string for a column the row lacks, so the three lists keep equal
        // length: {"SUBCASE"} adds one pattern, an empty label and an empty colour.
        contents->patterns << row.value(0);
        contents->labels << row.value(1);
        contents->colors << row.value(2);
    }
    // The refresh comes last, once the lists are complete.
    contents->refresh();
}

bool ContentsFixture::waitForSearch(DContents *contents, int timeoutMs)
{
    // The watcher counts as finished once its finished signal, and so the outline's end, has run.
    return QTest::qWaitFor([contents] { return contents->watcher->isFinished(); }, timeoutMs);
}

bool ContentsFixture::search(DContents *contents, const QVector<QStringList> &rows)
{
    setProfile(contents, rows);
    return waitForSearch(contents);
}

QStringList ContentsFixture::outline(const QAbstractItemModel *model, const QModelIndex &parent)
{
    QStringList entries;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QString entry = index.data().toString();
        // Recursion nests the brackets: A holding B and D, with C under B, reads "A[B[C],D]".
        if (model->rowCount(index) > 0)
            entry += "[" + outline(model, index).join(",") + "]";
        entries << entry;
    }
    return entries;
}

QStringList ContentsFixture::outline(const QAbstractItemModel *model)
{
    return outline(model, QModelIndex());
}

QStandardItemModel *ContentsFixture::profileTable(const QVector<QStringList> &rows)
{
    // The table has no parent, so the caller must delete it; appended items belong to the table.
    auto *table = new QStandardItemModel(0, 3);
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        table->appendRow(items);
    }
    return table;
}

QVector<QStringList> ContentsFixture::defaultProfileRows()
{
    return {{"F06 default", "profiles/defaultF06.csv", "*.f06"},
            {"F04 default", "profiles/defaultF04.csv", "*.f04"},
            {"BDF default", "profiles/defaultBDF.csv", "*.bdf;*.dat;*.nas"}};
}

QString ContentsFixture::example(const QString &name)
{
    return QStringLiteral(CORVALE_SOURCE_DIR "/examples/") + name;
}
