// MainWindow: the Edit, View and context-menu commands, the copy and paste states that follow the
// editor and the clipboard, the tool output dock, Options, About and Support.

#include "app/mainwindow.h"

#include "app/clicklabel.h"
#include "app/optionsdialog.h"
#include "core/corvaleaddresses.h"
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/regex/dregularexpression.h"
#include "core/settings/settingstable.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/output.h"
#include "search/searchdialog.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSysInfo>
#include <QTextBlock>
#include <QUrl>
#include <QUrlQuery>

namespace {

QString appName()
{
    return QCoreApplication::applicationName();
}

// Both parts are escaped, so an & in a query or a < in the text stays literal in rich text. The
// two-argument arg() fills both places in one pass; chained calls could take a "%2C" inside an
// encoded address for the second placeholder.
QString link(const QString &href, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

Editor *MainWindow::activeEditor() const
{
    MdiSubWindow *window = mdiArea->activeSubWindow();
    return window ? window->editor : nullptr;
}

// ---- copy and paste states

void MainWindow::editorCopyAvailable(bool available)
{
    // Copy and quick find need a selection alone, while cut and delete also need a window whose
    // editor is writable. With text selected in a read-only file, the first two are enabled and
    // the last two are not.
    MdiSubWindow *window = mdiArea->currentSubWindow();
    const bool writable = window && !window->editor->isReadOnly();
    ui->actionEditCopy->setEnabled(available);
    ui->actionEditCut->setEnabled(available && writable);
    ui->actionEditDelete->setEnabled(available && writable);
    ui->actionSearchQuickFind->setEnabled(available);
}

void MainWindow::clipboardChanged()
{
    Editor *editor = activeEditor();
    // Without an active editor, or with a read-only one, both paste actions keep the state they
    // had; the column width further down is reset in either case.
    if (editor && !editor->isReadOnly()) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // The clipboard may hand out no data object at all, which counts as no text.
        const bool text = data && data->hasText();
        ui->actionEditPaste->setEnabled(text);
        ui->actionEditPasteCardsNow->setEnabled(text);
    }
    // A new clipboard content is no block copy, whoever made it.
    updateColumnCopy(0);
}

// Keeps the width in the window as well as in the active editor, so it outlasts a change of
// editor. Zero stands for a clipboard that holds no block copy.
void MainWindow::updateColumnCopy(int width)
{
    columnCopyWidth = width;
    if (Editor *editor = activeEditor())
        editor->columnCopyWidth = width;
}

// ---- commands the editor carries out

void MainWindow::on_actionEditUndo_triggered()
{
    // As the editor's own key: a read-only document is not changed back either.
    Editor *editor = activeEditor();
    if (editor && !editor->isReadOnly())
        editor->undo();
}

void MainWindow::on_actionEditRedo_triggered()
{
    Editor *editor = activeEditor();
    if (editor && !editor->isReadOnly())
        editor->redo();
}

void MainWindow::on_actionEditCut_triggered()
{
    if (Editor *editor = activeEditor())
        editor->cut();
}

void MainWindow::on_actionEditCopy_triggered()
{
    if (Editor *editor = activeEditor())
        editor->copy();
}

void MainWindow::on_actionEditPaste_triggered()
{
    if (Editor *editor = activeEditor())
        editor->paste();
}

void MainWindow::on_actionEditDelete_triggered()
{
    if (Editor *editor = activeEditor())
        editor->clearText();
}

void MainWindow::on_actionEditComment_triggered()
{
    if (Editor *editor = activeEditor())
        editor->commentSelection();
}

void MainWindow::on_actionEditUncomment_triggered()
{
    if (Editor *editor = activeEditor())
        editor->uncommentSelection();
}

void MainWindow::on_actionEditCutTagged_triggered()
{
    if (Editor *editor = activeEditor())
        editor->cutTaggedBlocks();
}

void MainWindow::on_actionEditCopyTagged_triggered()
{
    if (Editor *editor = activeEditor())
        editor->copyTaggedBlocks();
}

void MainWindow::on_actionSearchTagAdd_triggered()
{
    // A default-constructed cursor is null and carries neither position nor selection, so the
    // range is not chosen here but left to the editor. The remove and toggle commands do the same.
    if (Editor *editor = activeEditor())
        editor->tagBlocks(QTextCursor());
}

void MainWindow::on_actionSearchTagRemove_triggered()
{
    if (Editor *editor = activeEditor())
        editor->untagBlocks(QTextCursor());
}

void MainWindow::on_actionSearchTagToggle_triggered()
{
    if (Editor *editor = activeEditor())
        editor->toggleBlockTags(QTextCursor());
}

void MainWindow::on_actionEditPasteCardsNow_triggered()
{
    Editor *editor = activeEditor();
    if (!editor)
        return;
    // The three layout choices are independent bits, so they combine: free and precision together
    // give 0x1 | 0x4 = 5, and none checked gives 0. Strictness travels separately as a bool.
    int format = 0;
    if (ui->actionEditPasteCardsFree->isChecked())
        format |= 0x1;
    if (ui->actionEditPasteCardsLarge->isChecked())
        format |= 0x2;
    if (ui->actionEditPasteCardsPrecision->isChecked())
        format |= 0x4;
    const bool strict = ui->actionEditPasteCardsStrict->isChecked();
    editor->pasteCards(format, strict);
    // Stores the same pair the paste has just used, so the settings follow the last paste rather
    // than every click on a menu option.
    SettingsTable::setPasteCards(format, strict);
}

// ---- block and insert mode

void MainWindow::on_actionEditBlockMode_toggled(bool on)
{
    // The question comes up only when block mode is switched on while lines wrap. Answering No
    // leaves wrapping as it is, and block mode is still switched on below.
    if (on && mdiArea->lineWrap.value
        && QMessageBox::question(this, appName(),
                                 tr("Note: Block selection will not work with Line Wrapping enabled.\nDo you want to "
                                    "turn off Line Wrapping now?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            == QMessageBox::Yes)
        ui->actionViewLineWrap->trigger();
    // The status label and the document area are set from the same value, so they agree whichever
    // way the action was toggled.
    blockLabel->setActive(on);
    mdiArea->setBlockMode(on);
}

void MainWindow::on_actionEditInsertMode_toggled(bool on)
{
    insertLabel->setActive(on);
    mdiArea->setInsertMode(on);
}

// ---- go to the file of an INCLUDE line

void MainWindow::on_actionEditGoto_triggered()
{
    MdiSubWindow *window = mdiArea->activeSubWindow();
    if (!window)
        return;
    const DDocument *document = window->editor->document();
    // The start of the block, so the command works with the caret anywhere in the line.
    const int lineStart = window->editor->editCursor().block().position();
    // Group 1 is an optional leading $, group 2 the path between the quotes. In "$include
    // 'inc/a.bdf'" they capture "$" and "inc/a.bdf". One to eight spaces must separate the keyword
    // from the quote. The multiline option lets ^ match at the start of a line inside the
    // document, and [^'] also admits line breaks within the path.
    const DRegularExpression statement(QStringLiteral("^(\\$?)INCLUDE[ ]{1,8}'([^']+)'"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    DRegularExpressionMatch match;
    const QTextCursor found = document ? document->find(statement, lineStart, false, &match) : QTextCursor();
    // The search starts at the caret's line but may run on to a later statement. If the line
    // starts at 120 and the match at 300, the match belongs to another line and is refused.
    if (found.isNull() || found.selectionStart() != lineStart) {
        QMessageBox::warning(this, appName(), QStringLiteral("Unable to resolve filepath!"), QMessageBox::Ok);
        return;
    }

    // The path is tried first as written; existence is tested on the path of the file object, not
    // on the captured text.
    const QString includePath = DFileTree::joinIncludePath(match.captured(2));
    QSharedPointer<DFile> file = DFileFactory::getFile(includePath, false);
    QString resolved = includePath;
    if (!QFileInfo::exists(file->path())) {
        // Not found as written: relative to the folder of the file that names it.
        const QSharedPointer<DFile> active = window->file();
        // A file that is on disk supplies an absolute folder. For a new or vanished one the folder
        // is taken as its path states it, without being made absolute.
        const bool onDisk = !active->isNew && QFileInfo::exists(active->fileInfo.absoluteFilePath());
        const QString folder = onDisk ? active->fileInfo.absolutePath() : active->fileInfo.path();
        // An include path that is already absolute passes through filePath() unchanged. A relative
        // one is joined and tidied: folder "/m/run" with "../inc/a.bdf" gives "/m/inc/a.bdf".
        resolved = QDir::cleanPath(QDir(folder).filePath(includePath));
        file = DFileFactory::getFile(resolved, false);
    }
    // Covers both attempts: a file found as written passes again, and otherwise the message names
    // the path tried last.
    if (!QFileInfo::exists(file->path())) {
        QMessageBox::warning(this, appName(), tr("Resolved filepath does not exist:\n'%1'").arg(resolved),
                             QMessageBox::Ok);
        return;
    }
    // A file named by an INCLUDE line is treated as a model whatever type it was given before.
    // This is set ahead of addFile(), so the document area receives it with the final type.
    if (file->type != DFile::NastranModel)
        file->setIsNastranModel(true);
    mdiArea->addFile(file);
}

// ---- view commands

void MainWindow::on_actionViewZoomIn_triggered()
{
    // Stepping the spin box keeps its step size and limits as the single rule for zooming from the
    // menu.
    ui->spinBoxViewZoom->stepUp();
}

void MainWindow::on_actionViewZoomOut_triggered()
{
    ui->spinBoxViewZoom->stepDown();
}

// This and the checkable view commands below answer triggered(), which setChecked() does not emit.
// Code can therefore bring a check mark into line with the document area without running the
// command again; trigger() does run it.
void MainWindow::on_actionViewSyntaxHighlighting_triggered(bool checked)
{
    mdiArea->setSyntaxHighlighted(checked);
}

void MainWindow::on_actionViewGridlines_triggered(bool checked)
{
    mdiArea->setGridlinesDisplayed(checked);
}

void MainWindow::on_actionViewLineHighlighting_triggered(bool checked)
{
    mdiArea->setCurrentLineHighlighted(checked);
}

void MainWindow::on_actionViewLineNumbers_triggered(bool checked)
{
    mdiArea->setLineNumbersDisplayed(checked);
}

void MainWindow::on_actionViewLineWrap_triggered(bool checked)
{
    mdiArea->setLineWrapMode(checked);
}

void MainWindow::on_actionViewFormattingMarks_triggered(bool checked)
{
    mdiArea->setFormattingMarksDisplayed(checked);
}

void MainWindow::on_actionViewNextTab_triggered()
{
    mdiArea->activateNextSubWindow();
}

void MainWindow::on_actionViewPreviousTab_triggered()
{
    mdiArea->activatePreviousSubWindow();
}

// ---- context menus

void MainWindow::showEditorContextMenu(const QPoint &pos)
{
    Editor *editor = activeEditor();
    if (!editor)
        return;

    // Go to file serves an INCLUDE line; a selection means the user is after something else.
    ui->actionEditGoto->setEnabled(false);
    const QTextCursor cursor = editor->editCursor();
    if (!cursor.hasSelection()) {
        // Compiled once and kept. It tests just the start of the line, more loosely than
        // on_actionEditGoto_triggered(), which also wants a quoted path: a line "INCLUDE a.bdf"
        // enables the action, and the command then answers with its warning.
        static const QRegularExpression includeLine(QStringLiteral("^(\\$?)INCLUDE"),
                                                    QRegularExpression::CaseInsensitiveOption);
        ui->actionEditGoto->setEnabled(includeLine.match(cursor.block().text()).hasMatch());
    }

    // The menu borrows the window's actions without owning them, so they outlive it, along with
    // their enabled states. Select All is made by the menu and is destroyed with it.
    QMenu menu;
    menu.addAction(ui->actionSearchQuickFind);
    menu.addAction(ui->actionEditGoto);
    menu.addSeparator();
    menu.addAction(ui->actionEditUndo);
    menu.addAction(ui->actionEditRedo);
    menu.addSeparator();
    menu.addAction(ui->actionEditCut);
    menu.addAction(ui->actionEditCopy);
    menu.addAction(ui->actionEditPaste);
    menu.addAction(ui->actionEditDelete);
    menu.addSeparator();
    QAction *selectAll = menu.addAction(QStringLiteral("Select All"), editor, &QPlainTextEdit::selectAll);
    selectAll->setShortcut(QKeySequence(QKeySequence::SelectAll));
    menu.addSeparator();
    menu.addAction(ui->actionEditComment);
    menu.addAction(ui->actionEditUncomment);
    menu.addSeparator();
    menu.addAction(ui->actionSearchTagAdd);
    menu.addAction(ui->actionSearchTagRemove);
    menu.addAction(ui->actionSearchTagToggle);
    // The position arrives in the viewport's coordinates and exec() wants screen coordinates.
    // showFileContextMenu() is handed a global point and needs no mapping.
    menu.exec(editor->viewport()->mapToGlobal(pos));
}

void MainWindow::showFileContextMenu(const QPoint &globalPos)
{
    QMenu menu;
    menu.addAction(ui->actionConfigureReadOnly);
    menu.addSeparator();
    menu.addAction(ui->actionConfigureModelFile);
    menu.addAction(ui->actionConfigureResultFile);
    menu.addSeparator();
    menu.addAction(ui->actionConfigureEncoding);
    menu.addAction(ui->actionConfigureLineEndings);
    menu.addSeparator();
    menu.addAction(ui->actionFileSave);
    menu.addAction(ui->actionFileSaveAs);
    menu.addAction(ui->actionFileRevert);
    menu.addAction(ui->actionFileClose);
    menu.exec(globalPos);
}

// ---- docks and dialogs

void MainWindow::showToolOutput()
{
    // show() alone may leave the dock hidden behind others in the same tab group; raise() brings
    // it to the front before the output is scrolled to its cursor.
    dockToolOutput->show();
    dockToolOutput->raise();
    toolOutput->centerCursor();
}

void MainWindow::on_actionToolsOptions_triggered()
{
    searchDialog->close();
    options->show();
}

// The runtime version is passed in rather than asked for here, so the text for a mismatch can be
// produced without a different library being loaded.
QString MainWindow::aboutText(const QString &runtimeQtVersion)
{
    QString text = tr("<big><b>Corvale - A Text Editor for Nastran</big></b><br>");
    // WordSize is that of the build, not of the machine: a 32-bit program on a 64-bit system
    // reports 32.
    text
        += tr("Version: %1 (%2 bit) ").arg(QCoreApplication::applicationVersion(), QString::number(QSysInfo::WordSize));
    text += QStringLiteral("<br><br>");
    text += tr("For more information go to ")
        + link(QLatin1String(CorvaleAddresses::webSiteUrl), QLatin1String(CorvaleAddresses::webSite))
        + QStringLiteral("<br><br>");
    // QT_VERSION_STR is fixed at compile time. The strings are compared whole, so a different
    // patch number is enough to show the warning.
    if (runtimeQtVersion != QLatin1String(QT_VERSION_STR))
        text += tr("<font color=red>WARNING: Runtime Qt version %1 differs to version Corvale was compiled "
                   "against.</font><br>")
                    .arg(runtimeQtVersion.toHtmlEscaped());
    text += tr("This program uses the Qt library, version %1,<br>Copyright (C) 2019 The Qt Company Ltd and other "
               "contributors,<br>licensed under the GNU Lesser General Public License, version 3.<br>")
                .arg(QLatin1String(QT_VERSION_STR));
    text += tr("Read the licence at %1.<br><br>")
                .arg(link(QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html"),
                          QStringLiteral("www.gnu.org/licenses/lgpl-3.0.html")));
    text += tr("Qt is a registered trademark of the Qt Company Ltd.<br><br>");
    text += tr("Nastran is a registered trademark of the National Aeronautics Space Administration.");
    return text;
}

void MainWindow::on_actionHelpAbout_triggered()
{
    // qVersion() names the library loaded at run time, the counterpart to the compile-time version
    // in the text.
    QMessageBox::about(this, QStringLiteral("About Corvale"), aboutText(QString::fromLatin1(qVersion())));
}

// Builds the address through QUrl instead of joining strings, so the subject is encoded as a
// query: its spaces become %20 in the fully encoded form. link() then escapes the result for rich
// text, while the visible text is the plain mailbox.
QString MainWindow::supportText()
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(QLatin1String(CorvaleAddresses::supportMailbox));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), tr("Corvale version %1").arg(QCoreApplication::applicationVersion()));
    mail.setQuery(query);
    return tr("Please see the online ") + link(QLatin1String(CorvaleAddresses::forumUrl), tr("forums"))
        + tr(" for help, or email ")
        + link(mail.toString(QUrl::FullyEncoded), QLatin1String(CorvaleAddresses::supportMailbox));
}

void MainWindow::on_actionHelpSupport_triggered()
{
    QMessageBox::information(this, appName() + tr(" - Support"), supportText(), QMessageBox::Ok);
}
