#ifndef CAPSLOCKSWITCH_H
#define CAPSLOCKSWITCH_H

// Locks and unlocks Caps Lock on the X server of $DISPLAY, as a key press would; unlocks it again
// when destroyed.
class CapsLockSwitch
{
public:
    CapsLockSwitch();
    ~CapsLockSwitch();
    CapsLockSwitch(const CapsLockSwitch &) = delete;
    CapsLockSwitch &operator=(const CapsLockSwitch &) = delete;

    bool isOpen() const; // false when no display could be opened
    bool lock(bool on); // false when the server refused

private:
    void *display = nullptr; // Display *, kept opaque so that X11's macros stay out of the tests
};

#endif // CAPSLOCKSWITCH_H
