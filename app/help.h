#ifndef HELP_H
#define HELP_H

#include <QMainWindow>
#include <QModelIndex>
#include <QString>
#include <QUrl>

class HelpBrowser;
class QHelpContentWidget;
class QHelpEngine;
class QSplitter;
class QTabWidget;

namespace Ui {
class Help;
}

// The help window: the help collection beside the executable with its contents and index on the
// left and the page viewer on the right; topics by window object name, previous and next topic,
// zoom, and printing of all topics as one document. Closing it only hides it.
class Help : public QMainWindow
{
    Q_OBJECT

public:
    explicit Help(QWidget *parent = nullptr);
    ~Help() override;

public slots:
    void showHelpForKeyword(const QString &id);
    void updatePrevNextButtons(const QModelIndex &index);
    void on_actionBack_triggered();
    void on_actionForward_triggered();
    void on_actionPrevious_triggered();
    void on_actionNext_triggered();
    void on_actionZoomIn_triggered();
    void on_actionZoomOut_triggered();
    void on_actionPrint_triggered();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectEngine();
    void showUnavailablePage();
    QHelpContentWidget *contentsView() const;
    // Makes the entry current (when valid) and activates the current entry.
    void activateEntry(const QModelIndex &index);
    void showFirstTopic();
    // The browser's source is not yet the page while it announces it.
    void selectShownPage(const QUrl &page);
    void contentsArrived();
    void setShortcuts();

    Ui::Help *ui;
    QSplitter *splitter = nullptr;
    QTabWidget *tabs = nullptr;
    QHelpEngine *helpEngine = nullptr;
    bool available = false;
    // The window has its geometry: a stored one, or the first opening's.
    bool placed = false;
    HelpBrowser *browser = nullptr;
};

#endif // HELP_H
