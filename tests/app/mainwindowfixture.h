#ifndef MAINWINDOWFIXTURE_H
#define MAINWINDOWFIXTURE_H

#include "app/mainwindow.h"
#include "core/card/cardlibrary.h"
#include "core/text/ddocument.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "tests/support/scratchfolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

// A shown, active main window over the test's own "Corvale.ini", and files for it in a scratch folder.
class MainWindowFixture
{
public:
    // Empties the settings but for the library folder beside the test executable.
    static void resetSettings()
    {
        DSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("rezave/libraryPath"),
                          QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libraries")));
        settings.sync();
        CardLibrary::rescanFolder();
    }

    // The name and version the boxes and titles show.
    static void nameApplication()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Corvale"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.1"));
    }

    MainWindow &show()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the main window did not become active");
        return *window;
    }

    // Writes the file into the scratch folder and opens it; its window, which is then active.
    MdiSubWindow *open(const QString &name, const QByteArray &text)
    {
        window->addFiles({folder.write(name, text)});
        return window->mdiArea->currentSubWindow();
    }

    Editor *editor() const
    {
        MdiSubWindow *sub = window->mdiArea->currentSubWindow();
        return sub ? sub->editor : nullptr;
    }

    QAction *action(const QString &name) const
    {
        auto *found = window->findChild<QAction *>(name);
        if (!found)
            qFatal("no action %s", qPrintable(name));
        return found;
    }

    void close()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void select(Editor *editor, int anchor, int position)
    {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }

    // Numbers of the tagged lines joined by blanks; the tag is bit 8 of a line's state.
    static QString taggedLines(const Editor *editor)
    {
        QStringList lines;
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
            if (qAbs(block.userState()) & 8)
                lines << QString::number(block.blockNumber());
        }
        return lines.join(QLatin1Char(' '));
    }

    static void tagLines(Editor *editor, const QString &lines)
    {
        for (const QString &line : lines.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QTextBlock block = editor->document()->findBlockByNumber(line.toInt());
            block.setUserState(qAbs(block.userState()) | 8);
        }
    }

    std::unique_ptr<MainWindow> window;
    ScratchFolder folder;
};

#endif // MAINWINDOWFIXTURE_H
