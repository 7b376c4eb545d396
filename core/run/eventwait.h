#ifndef EVENTWAIT_H
#define EVENTWAIT_H

#include <functional>

// Waits on the GUI thread for work that other threads do by running the event loop, never by
// blocking: the window repaints and answers while the threads of the work are starved by other
// processes. User input waits until the end unless the caller takes it (a modal run, whose Cancel
// must stay pressable); what the work reads must then not change under it.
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
