#ifndef EVENTWAIT_H
#define EVENTWAIT_H

#include <functional>

// Waits on the GUI thread for work that other threads do by running the event loop, never by
// blocking: the window repaints and answers while the threads of the work are starved by other
// processes. User input waits until the end unless the caller takes it (a modal run, whose Cancel
// must stay pressable); what the work reads must then not change under it.
//
// The rule: a wait is an event (a watcher's signal, a queued call) wherever its caller can go on
// from that event. The event loop runs nested only where a caller on the GUI thread needs the
// outcome before it returns (a save's result, a modal run's report in its order, an open's
// window), at these places:
// - waits for other threads: until() itself, callOffThread (core/run/offthread.h), a rewrite's
//   next batch and its end (core/text/documentrewrite.cpp); a local loop on a watcher's signal
//   for a card table's load (CrossReferenceJob::loadModel) and for an open's read of its file
//   (MdiArea, editor/mdiarea.cpp);
// - work on the GUI thread in steps with the loop between them: a save's text taken in pieces
//   (core/file/dfilesave.cpp), a document filled (MdiSubWindow::reloadInSteps, and MdiArea's
//   open twice), undo and redo steps of a large document (a local loop on a timer,
//   editor/steppedundo.cpp), the pauses of a rewrite in Modify and Template
//   (filetools/modifyjob.cpp, filetools/templatejob.cpp);
// - the modal tool and search runs: the run's one cancel question (ToolRun::pollCancel), batch
//   search past a file it does not search (search/batchsearchjob.cpp), the syntax check's status
//   before a file (checks/syntaxjob.cpp), the debug run's line before its cross reference
//   (checks/debugjob.cpp), the find runs' passes between files and inside the engine
//   (search/searchruns.cpp, twice);
// - a text painted before work that holds the loop: the splash's messages (app/main.cpp), the
//   status of the save-all and revert-all loops (app/mainwindowfiles.cpp, twice), the progress
//   strip (editor/progresswidget.cpp, twice), an open's progress (editor/mdiarea.cpp);
// - events that must come first: the recent list after a save under a new name
//   (MainWindow::pushSavedFile), a block copy's width after the clipboard's own notice of the copy
//   (editor/editorblock.cpp).
class EventWait
{
public:
    enum Input { InputWaits, InputHandled };

    // Whether the calling thread is the application's: off it a wait may block.
    static bool onGuiThread();
    // Runs the event loop until done() holds. done() is asked again after every pass of the loop;
    // a thread that makes it hold calls wake(), or the loop looks again within pollMs.
    static void until(const std::function<bool()> &done, Input input = InputWaits, int pollMs = 50);
    // Makes a running until() ask its question again at once; callable on any thread.
    static void wake();
};

#endif // EVENTWAIT_H
