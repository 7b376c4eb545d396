#ifndef CAPSLOCK_H
#define CAPSLOCK_H

// Whether Caps Lock is locked on the core keyboard of the X display. Asks X only on the "xcb"
// platform; elsewhere, or without a display, the answer is false.
bool isCapsLockOn();

#endif // CAPSLOCK_H
