/*
 * Shows the template's text in an editor of its own and marks the table's tags there or replaces
 * them with a row's values. The constructor copies text and display settings from the template
 * window, and the selector then drives showPreview. Each preview first undoes the edits of the one
 * before, so the undo stack must reach back exactly to the bare template. Tags, values and search
 * options are read from the dialog anew each time, while the file names are filled in once.
 */
#include "filetools/previewpane.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/closingkeys.h"
#include "editor/editor.h"
#include "editor/mdisubwindow.h"
#include "filetools/templatedialog.h"
#include "search/search.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

PreviewPane::PreviewPane(TemplateDialog *dialog) : QWidget(dialog), dialog(dialog)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    // Closing deletes the pane, so it must be created with new, and a pointer kept to it is
    // invalid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(dialog->windowTitle());

    // May be null: the preview then starts with an empty text and the editor keeps its own display
    // settings.
    MdiSubWindow *window = dialog->templateWindow();
    file = DFileFactory::getFile(QStringLiteral("preview"), true);
    file->setText(window ? window->file()->text(true) : QString(), false);
    editor = new Editor(file, this);
    if (window) {
        const Editor *shown = window->editor;
        editor->setZoom(shown->zoom);
        editor->setSyntaxHighlighted(shown->syntaxHighlighted);
        editor->setGridlinesDisplayed(shown->gridLinesDisplayed);
        editor->setCurrentLineHighlighted(shown->currentLineHighlighted);
        editor->setLineNumbersDisplayed(shown->lineNumbersDisplayed);
        editor->setFormattingMarksDisplayed(shown->formattingMarksDisplayed);
        resize(shown->size());
    }
    // The template's text is where every preview starts from.
    editor->document()->clearUndoRedoStacks();

    fileSelector = new QComboBox(this);
    fileSelector->setObjectName(QStringLiteral("fileSelector"));
    // This entry shifts the table's rows by one: entry 3 shows row index 2, which is why
    // showPreview reads entry - 1.
    fileSelector->addItem(tr("[original template]"));
    fileSelector->addItems(dialog->fileNames());
    // Neither the names nor the counts may make the window wider than a screen.
    fileSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fileSelector->setMinimumContentsLength(24);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    // The counts take the room the row leaves, wrapped over lines where it is narrow, but always
    // some: cut, they lost their last number.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->setWordWrap(true);
    status->setMinimumWidth(status->fontMetrics().averageCharWidth() * 24);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(5, 5, 5, 5);
    top->addWidget(new QLabel(tr("File name: "), this));
    top->addWidget(fileSelector);
    top->addWidget(status, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(editor);

    // Escape closes it as it closes the tool's other windows; Quit too (Ctrl+Q wherever the platform
    // binds nothing to it), the one key a window over a dialog would otherwise leave without an answer.
    ClosingKeys::install(this, QKeySequence::keyBindings(QKeySequence::Quit) << QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Connected only after the items are in: the first addItem moves the index from -1 to 0 and
    // would call showPreview before the status label exists. The call below makes the first
    // preview instead.
    connect(fileSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PreviewPane::showPreview);
    showPreview(0);
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::showPreview(int entry)
{
    QScrollBar *scroll = editor->verticalScrollBar();
    // Taken before the undo steps, which can move the view, and put back after them, so that
    // switching between rows keeps the place in the text.
    const int position = scroll->value();
    DDocument *document = editor->document();
    while (document->isUndoAvailable())
        document->undo();
    scroll->setValue(position);

    Search search(nullptr);
    search.setOptions(dialog->searchOptions() | (entry > 0 ? int(Search::Replace) : 0));
    search.findFormat().setBackground(SettingsTable::findColor());
    search.replaceFormat().setBackground(SettingsTable::replaceColor());
    editor->clearSelections();

    const QStringList tags = dialog->tags();
    int unique = 0;
    int total = 0;
    // Tags are taken in column order. With three tags found 2, 0 and 3 times, the table count is
    // 3, unique is 2 and total is 5.
    for (int column = 0; column < tags.size(); ++column) {
        search.setFindText(dialog->engineText(tags.at(column)));
        if (entry > 0)
            search.setReplaceText(dialog->engineText(dialog->value(entry - 1, column)));
        const int count = search.searchAllInEditor(editor, false, true);
        total += count;
        if (count > 0)
            ++unique;
    }
    const QString done = entry > 0 ? tr("replaced") : tr("found");
    status->setText(tr("Tags in table = %1;  Unique tags %2 = %3;  Total tags %2 = %4")
                        .arg(tags.size())
                        .arg(done)
                        .arg(unique)
                        .arg(total));
}
