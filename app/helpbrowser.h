#ifndef HELPBROWSER_H
#define HELPBROWSER_H

#include <QTextBrowser>

class QHelpEngine;

// The page viewer of the help window. Pages of the help collection ("qthelp" URLs) come from the
// help engine. Clicked links to help pages, local files and resources are shown here; every other
// link goes to the desktop's handler.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget *parent = nullptr);
    HelpBrowser(QHelpEngine *engine, QWidget *parent);

    // The engine is not owned; without one "qthelp" URLs load nothing.
    void setHelpEngine(QHelpEngine *engine) { helpEngine = engine; }
    QHelpEngine *engine() const { return helpEngine; }

    QVariant loadResource(int type, const QUrl &name) override;

private:
    void followLink(const QUrl &link);

    QHelpEngine *helpEngine = nullptr;
};

#endif // HELPBROWSER_H
