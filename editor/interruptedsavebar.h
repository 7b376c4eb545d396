#ifndef INTERRUPTEDSAVEBAR_H
#define INTERRUPTEDSAVEBAR_H

#include "core/save/previouscontents.h"

#include <QFrame>

class QLabel;
class QPushButton;

// The bar above a file's text that offers the copy of previous contents an interrupted save of the
// file left behind: what the copy is (its time and size) and how it stands to the file now, and
// the three things to do with it. It only shows and asks; the sub-window does the work.
class InterruptedSaveBar : public QFrame
{
    Q_OBJECT

public:
    explicit InterruptedSaveBar(QWidget *parent = nullptr);

    // Shows the copy, against the file as it is on disk now, and how many more copies are kept.
    void showCopy(const PreviousContents::Copy &copy, const QString &filePath, int moreCopies = 0);
    QString copyPath() const { return shown.path; }
    QString text() const;

    // The sentences of the bar for a copy and the file's state.
    static QString describe(const PreviousContents::Copy &copy, qint64 fileSize, const QDateTime &fileModified);

signals:
    void openRequested(const QString &copyPath);
    void restoreRequested(const QString &copyPath);
    void deleteRequested(const QString &copyPath);

private:
    PreviousContents::Copy shown;
    QLabel *message;
    QPushButton *openButton;
    QPushButton *restoreButton;
    QPushButton *deleteButton;
};

#endif // INTERRUPTEDSAVEBAR_H
