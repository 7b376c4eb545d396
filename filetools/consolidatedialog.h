#ifndef CONSOLIDATEDIALOG_H
#define CONSOLIDATEDIALOG_H

#include "search/tooldialog.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class DFile;
class QTextStream;

namespace Ui {
class ConsolidateDialog;
}

// "Consolidate Files": the files of a scope written one after another into one text, or a model
// with its INCLUDE statements replaced in place by the files they name, optionally between
// marker lines; the text goes to a new window or, once complete, to a file (ConsolidateJob).
class ConsolidateDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit ConsolidateDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~ConsolidateDialog() override;

    // The "Actions:" line of a run; count is the number of open files, levels the INCLUDE depth.
    QString headerLine(ScopeBox::Scope scope, const QString &target, int count, int levels) const;

    // The consolidated text written to the stream as a run writes it, outside a run.
    // Folder files, read from disk as they are.
    void consolidateFiles(const QStringList &paths, QTextStream &out, bool tags = false);
    // Open files, with their unsaved edits.
    void consolidateFiles(const QList<QSharedPointer<DFile>> &files, QTextStream &out, bool tags = false);
    // The model with its INCLUDE statements expanded to the depth (0 = all levels).
    void consolidateModel(QSharedPointer<DFile> model, QTextStream &out, int levels = 0, bool tags = false);

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;

private slots:
    void on_pbBrowseSaveFile_clicked();
    void on_leFilePath_textChanged(const QString &text);

private:
    // The refusals before a run; true when it may go on.
    bool checkOutput(ScopeBox::Scope scope);
    QString outputPath() const;
    static QString tagString();

    Ui::ConsolidateDialog *ui;
};

#endif // CONSOLIDATEDIALOG_H
