#ifndef CROSSREFERENCEDIALOG_H
#define CROSSREFERENCEDIALOG_H

#include "checks/crossreferencechoice.h"
#include "search/tooldialog.h"

#include <array>

class CheckableTreeWidget;
class QGroupBox;
class QTreeWidget;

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

    // The checks as the form chooses them now, with the output buffer.
    CrossReferenceChoice chosenChecks() const;
    // Most findings reported per check.
    int outputBuffer() const;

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
    // The switch and card lists of each check, by CrossReferenceChoice::Kind.
    struct CheckControls
    {
        QGroupBox *box;
        CheckableTreeWidget *list;
        CheckableTreeWidget *rightList;
    };
    std::array<CheckControls, CrossReferenceChoice::kindCount> checkControls() const;

    Ui::CrossReferenceDialog *ui;
};

#endif // CROSSREFERENCEDIALOG_H
