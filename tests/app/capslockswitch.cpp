/*
 * Sets the lock modifier through the XKB extension, over a display connection held for the
 * object's lifetime.
 */
#include "tests/app/capslockswitch.h"

#include <X11/XKBlib.h>

CapsLockSwitch::CapsLockSwitch() : display(XOpenDisplay(nullptr)) { }

CapsLockSwitch::~CapsLockSwitch()
{
    if (!display)
        return;
    lock(false);
    XCloseDisplay(static_cast<Display *>(display));
}

bool CapsLockSwitch::isOpen() const
{
    return display != nullptr;
}

bool CapsLockSwitch::lock(bool on)
{
    auto *x = static_cast<Display *>(display);
    if (!x || !XkbLockModifiers(x, XkbUseCoreKbd, LockMask, on ? LockMask : 0))
        return false;
    // Waits until the server has processed the request, so the new state holds on return.
    XSync(x, False);
    return true;
}
