#ifndef PREVIEWPANE_H
#define PREVIEWPANE_H

#include <QSharedPointer>
#include <QWidget>

class DFile;
class Editor;
class QComboBox;
class QLabel;
class TemplateDialog;

// A preview window of the template tool: a new document "preview" with the template's text, and
// a selector of the original template or one of the table's rows, whose values are put in.
class PreviewPane : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewPane(TemplateDialog *dialog);
    ~PreviewPane() override;

    // Entry 0 highlights the tags in the template; entry n replaces them with row n's values.
    void showPreview(int entry);

private:
    TemplateDialog *dialog;
    QSharedPointer<DFile> file;
    Editor *editor;
    QComboBox *fileSelector;
    QLabel *status;
};

#endif // PREVIEWPANE_H
