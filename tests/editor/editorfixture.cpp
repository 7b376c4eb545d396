/*
 * Writes texts to temporary files and opens editors on them; an editor created without a parent
 * belongs to the caller.
 */
#include "editorfixture.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "editor/editor.h"

#include <QFile>
#include <QFontInfo>
#include <QtTest>

QString EditorFixture::writeFile(const QString &text)
{
    // Counting up first gives file1.dat, then file2.dat, so two calls on one fixture never share a
    // file.
    const QString path = dir.filePath(QStringLiteral("file%1.dat").arg(++fileCount));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
}

Editor *EditorFixture::editorWithDefaultFont(const QString &text, QWidget *parent)
{
    return new Editor(DFileFactory::getFile(writeFile(text), false), parent);
}

Editor *EditorFixture::editor(const QString &text, QWidget *parent)
{
    Editor *editor = editorWithDefaultFont(text, parent);
    editor->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    editor->changeFontSize(10);
    // The QVERIFY macro returns without a value, which does not compile here, so a wrong font is
    // recorded as a failure and the editor is still returned.
    QTest::qVerify(QFontInfo(editor->font()).fixedPitch(), "fixedPitch", "the fixture font is not monospace", __FILE__,
                   __LINE__);
    return editor;
}
