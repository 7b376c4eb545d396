#ifndef CROSSREFERENCEDIALOG_H
#define CROSSREFERENCEDIALOG_H

#include "search/tooldialog.h"

#include <QSet>

#include <functional>

class DModel;
class QProgressDialog;
class QTreeWidget;
class ToolProgressDialog;

namespace Ui {
class CrossReferenceDialog;
}

// "Cross-Reference Model": checks the cards of the current model for missing references,
// unreferenced (orphaned) cards, duplicate IDs and secondary duplicates, each check over the card
// types its card list selects, and reports the findings to the output dock linked to the cards
// (CrossReferenceJob, CrossReferenceChecks). It has no scope box: it always works on the model
// file that the model tree names.
class CrossReferenceDialog : public ToolDialog
{
    Q_OBJECT

public:
    // Which definitions a card list offers. PrimaryId and SecondaryId together mean either key;
    // References combines with them by "and".
    enum CardFilter { PrimaryId = 0x1, SecondaryId = 0x2, References = 0x4 };

    explicit CrossReferenceDialog(QWidget *parent = nullptr);
    ~CrossReferenceDialog() override;

    // The enabled checks on a loaded model, without header, status or settings; the number of
    // all findings. A check is left out once the caller's run is cancelled (none: every check runs);
    // the Cancel of the run's progress dialog (when given) also stops the fetch of the references.
    int runChecksOnModel(QSharedPointer<DFile> model, const std::function<bool()> &canceled,
                         QProgressDialog *progress = nullptr);
    // Most findings reported per check.
    int outputBuffer() const;
    // The options as four lines, each beginning with the indent.
    QString optionsSummary(const QString &indent) const;

    static void fillCardList(QTreeWidget *list, int filter);
    static QString selectionSummary(QTreeWidget *list);
    static void saveCardList(QTreeWidget *list, const QString &prefix);
    static void loadCardList(QTreeWidget *list, const QString &prefix, int defaultFlag);

public slots:
    int exec() override;
    void nastranVersionChanged();
    void showOptionsOnly();
    void updateUi();
    void refreshCardLists();
    void loadSettings();
    void saveSettings();
    void on_gbMissing_toggled(bool on);
    void on_gbOrphan_toggled(bool on);
    void on_gbDuplicate_toggled(bool on);
    void on_gbDuplicate2_toggled(bool on);

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    SettingBindings ownSettings() const override;
    void saveOwnSettings(DSettings &settings) override;

private:
    bool needsReferences() const;

    Ui::CrossReferenceDialog *ui;
};

#endif // CROSSREFERENCEDIALOG_H
