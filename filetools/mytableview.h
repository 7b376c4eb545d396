#ifndef MYTABLEVIEW_H
#define MYTABLEVIEW_H

#include <QByteArray>
#include <QTableView>

// The table window of the template tool: a child window of the dialog that keeps its last
// geometry in memory. Closing it only reports myTableClosed(); the dialog hides it.
class MyTableView : public QTableView
{
    Q_OBJECT

public:
    explicit MyTableView(QWidget *parent);

    // The window size that shows every row and column with their headers, without scrolling.
    QSize contentSize() const;

signals:
    void myTableClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QByteArray lastGeometry;
};

#endif // MYTABLEVIEW_H
