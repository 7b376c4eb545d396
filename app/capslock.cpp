#include "app/capslock.h"

#include <QGuiApplication>

// X11 headers last: they define macros that clash with Qt's names.
#include <X11/XKBlib.h>

bool isCapsLockOn()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The locked modifiers, not an indicator bit: Caps Lock sets Lock on every keymap.
    XkbStateRec state;
    const bool locked = XkbGetState(display, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
    XCloseDisplay(display);
    return locked;
}
