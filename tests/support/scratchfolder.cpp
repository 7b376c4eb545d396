/*
 * Writes fixture files into a temporary folder, singly or as a chain of nested includes.
 */
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ScratchFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = filePath(name);
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QString ScratchFolder::writeDoublingChain(int levels, const QString &suffix) const
{
    write(QStringLiteral("f%1%2").arg(levels).arg(suffix), "GRID    1\n");
    // With levels = 2, f2 holds the GRID line, f1 includes f2 twice and f0 includes f1 twice, so
    // expanding f0 yields 4 GRID lines.
    for (int i = levels - 1; i >= 0; --i) {
        const QByteArray include = "INCLUDE 'f" + QByteArray::number(i + 1) + suffix.toLatin1() + "'\n";
        write(QStringLiteral("f%1%2").arg(i).arg(suffix), include + include);
    }
    return filePath(QStringLiteral("f0") + suffix);
}
