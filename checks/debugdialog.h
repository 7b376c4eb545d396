#ifndef DEBUGDIALOG_H
#define DEBUGDIALOG_H

#include "core/card/dfilecard.h"
#include "search/tooldialog.h"

#include <QHash>

class CrossReferenceDialog;

namespace Ui {
class DebugDialog;
}

// "Debug Model Files": treats every file of the scope as a model file and checks its INCLUDE tree
// for missing and duplicate files, lists its cards with syntax problems, and cross-references it
// with the checks and options of the cross-reference dialog. Changes no file.
class DebugDialog : public ToolDialog
{
    Q_OBJECT

public:
    // The card indexes of the INCLUDE files of the models already debugged in a run.
    using CardIndexCache = QHash<DFile *, QSharedPointer<QVector<DFileCard>>>;

    DebugDialog(MdiArea *mdiArea, CrossReferenceDialog *crossReference, QWidget *parent = nullptr);
    ~DebugDialog() override;

    // The chosen steps on one model file; true when no issue was found or the model was left early.
    bool debugModelFile(QSharedPointer<DFile> modelFile, const CardIndexCache &cache, bool libraryLoaded);

signals:
    void crossRefDlgRequested();

public slots:
    void activateModelScope();
    void on_label_linkActivated(const QString &link);
    void on_pbBrowseFolder_clicked();
    void on_leRootDir_textChanged(const QString &text);
    void on_cbRootDir_toggled(bool checked);
    void on_comboSteps_currentIndexChanged(int index);

protected:
    void loadOwnSettings(const DSettings &settings) override;
    bool acceptRun() override;
    Lines headerLines(ScopeBox::Scope scope) const override;
    ScopeFiles::Request scopeRequest() const override;
    void startWalk(const ScopeFiles::List &list) override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    void endWalk() override;
    QStringList totalLines() const override;
    SettingBindings ownSettings() const override;

private:
    // Step 1: false after INCLUDE tree errors; cancelled is set when the user stopped the walk.
    bool checkIncludeTree(const QSharedPointer<DFile> &modelFile, bool *cancelled);
    // The cards of one problem list whose kind fits the list, up to the output buffer.
    void reportSyntax(const QSharedPointer<DFile> &modelFile, const QVector<const DFileCard *> &cards, bool errors,
                      const CardIndexCache &cache);
    // One file of the scope, debugged as a model; a model left by a cancel counts neither as
    // checked nor as having issues.
    void debugScopeFile(const QSharedPointer<DFile> &file);
    QString issuesText(bool finished) const;

    Ui::DebugDialog *ui;
    CrossReferenceDialog *crossReference;
    int checkedCount = 0;
    bool runCanceled = false;
    int issuesCount = 0;
    // The run under way: several models share the card indexes of their INCLUDE files.
    CardIndexCache runCache;
    bool runLibraryLoaded = false;
    bool severalModels = false;
    // The root folder that the model tree's request put into the form, applied after exec() read the settings.
    bool rootFromModelTree = false;
    bool modelTreeChangeRoot = false;
    QString modelTreeRootDir;
};

#endif // DEBUGDIALOG_H
