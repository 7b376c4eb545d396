#ifndef EDITORFIXTURE_H
#define EDITORFIXTURE_H

#include "cardlibraryfixture.h"

#include <QString>

class Editor;
class QWidget;

// Editors on small temporary files, in a fixed-pitch font.
class EditorFixture : public CardLibraryFixture
{
public:
    QString writeFile(const QString &text);
    // An editor on a new temporary file holding text, in "DejaVu Sans Mono" 10 pt.
    Editor *editor(const QString &text, QWidget *parent = nullptr);
    Editor *editorWithDefaultFont(const QString &text, QWidget *parent = nullptr);

private:
    int fileCount = 0;
};

#endif // EDITORFIXTURE_H
