#ifndef TYPEDPATH_H
#define TYPEDPATH_H

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include "tests/support/modalanswerer.h"

// Answers the next file dialog by typing a whole path into its name field, as a user may: unlike
// ModalAnswerer::acceptFile it also reaches paths whose folder cannot be shown (one under a
// regular file, for a save that must fail).
inline void answerWithTypedPath(ModalAnswerer &answerer, const QString &path)
{
    answerer.answer(QStringLiteral("QFileDialog"), [path](QWidget *modal) {
        auto *dialog = static_cast<QFileDialog *>(modal);
        if (auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            nameEdit->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    });
}

#endif // TYPEDPATH_H
