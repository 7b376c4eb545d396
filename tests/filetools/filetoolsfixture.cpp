/*
 * Prepares what the file tools' tests run on: a compressed JSON card library that the settings
 * point to, decks as bytes, an editor window in front and a record of what a tool reports. The
 * library must be loaded before a test looks up its cards. Its loading is checked with QVERIFY,
 * which on failure marks the running test as failed but returns only from loadLibrary, so the
 * caller carries on.
 */
#include "filetoolsfixture.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "search/tooldialog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCursor>
#include <QtTest>

namespace {

// The numbers go into the library's JSON as they stand, under "valueType", so renumbering changes
// the file.
enum ValueType { Int = 1, Real = 2 };

// The key marks are left out altogether for other fields: field(3, "CP", Int) gives index 3, name
// CP and valueType 1, with no isPrimaryKey.
QJsonObject field(int index, const char *name, int type, bool key = false)
{
    QJsonObject object {{"index", index}, {"name", name}, {"valueType", type}};
    if (key) {
        object.insert("isPrimaryKey", true);
        object.insert("isRequired", true);
    }
    return object;
}

} // namespace

void FileToolsFixture::loadLibrary(const ScratchFolder &folder)
{
    // EQUATION is spelled out by hand because field() always writes a valueType and cannot mark a
    // field as repeated.
    const QJsonArray bulk {
        QJsonObject {{"name", "GRID"},
                     {"family", 3},
                     {"fields",
                      QJsonArray {field(2, "ID", Int, true), field(3, "CP", Int), field(4, "X1", Real),
                                  field(5, "X2", Real), field(6, "X3", Real), field(7, "CD", Int)}}},
        QJsonObject {{"name", "CQUAD4"},
                     {"family", 4},
                     {"fields",
                      QJsonArray {field(2, "EID", Int, true), field(3, "PID", Int), field(4, "G1", Int),
                                  field(5, "G2", Int), field(6, "G3", Int), field(7, "G4", Int)}}},
        QJsonObject {{"name", "DEQATN"},
                     {"family", 8},
                     {"smallFieldOnly", true},
                     {"fields",
                      QJsonArray {field(2, "EQID", Int, true),
                                  QJsonObject {{"index", 3}, {"name", "EQUATION"}, {"isRepeated", true}}}}},
    };
    const QByteArray json
        = QJsonDocument(QJsonObject {{"version", 1}, {"revision", 1}, {"bulk", bulk}}).toJson(QJsonDocument::Compact);
    const QString path = folder.write(QStringLiteral("libraries/Tools_Lib.cvl"), qCompress(json));
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", QFileInfo(path).absolutePath());
        // The library goes by its file name without the suffix and with a blank for the
        // underscore: Tools_Lib.cvl is "Tools Lib".
        settings.setValue("rezave/nastranVersion", "Tools Lib");
    }
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
    QVERIFY(CardLibrary::hasCardDefinition(QStringLiteral("GRID")));
}

MdiSubWindow *FileToolsFixture::openInFront(MdiArea &area, const QString &path, bool unsaved)
{
    area.show();
    if (!area.addFile(path))
        return nullptr;
    // The window system answers an activation later, so it is waited for; a time-out returns null
    // just as a file that does not open does.
    QApplication::setActiveWindow(&area);
    if (!QTest::qWaitForWindowActive(&area))
        return nullptr;
    MdiSubWindow *window = area.currentSubWindow();
    // A new cursor stands at position 0, so the line goes in above the deck's first one.
    if (unsaved)
        QTextCursor(window->editor->document()).insertText("$ mine\n");
    return window;
}

// An empty list still leaves one empty line between BEGIN BULK and ENDDATA.
QByteArray FileToolsFixture::deck(const QStringList &cards)
{
    return "SOL 101\nCEND\nBEGIN BULK\n" + cards.join(QLatin1Char('\n')).toUtf8() + "\nENDDATA\n";
}

Recorder::Recorder(ToolDialog *dialog)
{
    // Both signals append to one list, so lines keeps the order in which the tool wrote them.
    connect(dialog->toolReport(), &ToolReport::textWritten, this, [this](const QString &text) { lines << text; });
    connect(dialog->toolReport(), &ToolReport::fileWritten, this,
            [this](const QString &, const QString &text) { lines << text + " [file]"; });
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An empty file gives an empty array, so the marker text tells it from one that cannot be
    // opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
