#ifndef BATCHSEARCH_H
#define BATCHSEARCH_H

#include "search/tooldialog.h"

#include <QString>

class ComboItemDelegate;
class QPushButton;
class QStandardItemModel;
class Search;

namespace Ui {
class BatchSearch;
}

// "Batch Search": a table of find expressions with their replacements, run one after the other in
// table order over one scope, finding (counting) or replacing (BatchSearchJob). It has no engine of
// its own: it works through the search dialog's, and every report line goes out through that
// engine's output signals to "Search Results".
class BatchSearch : public ToolDialog
{
    Q_OBJECT

public:
    BatchSearch(MdiArea *mdiArea, Search *search, QWidget *parent = nullptr);
    ~BatchSearch() override;

    // Refuses an empty table, an empty find text and, with "Regular expression", a row whose
    // expression or scripts do not parse: a warning box, the row selected.
    bool validateExpressions();

    QStandardItemModel *expressions;
    ComboItemDelegate *findDelegate;
    ComboItemDelegate *replaceDelegate;
    QPushButton *findAllButton;
    QPushButton *replaceAllButton;
    bool replaceMode = false;

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;

private:
    QString findText(int row) const;
    QString replaceText(int row) const;
    // Refuses with a warning box, the row selected when it is not -1.
    bool refuse(const QString &text, int row);
    // The confirmations of the scope before a run; false for a refusal, which keeps the dialog open.
    bool confirmScope();
    ScopeFiles::Request scopeRequest() const;

    Ui::BatchSearch *ui;
    Search *search;
};

#endif // BATCHSEARCH_H
