/* Prints one line "bell" for every bell the X server rings (XkbBellNotify), the way a program's
 * beep reaches the user. Prints "watching" once it listens. Runs until killed. */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <stdio.h>

int main(void)
{
    int event, error, major = XkbMajorVersion, minor = XkbMinorVersion, reason;
    Display* display = XkbOpenDisplay(NULL, &event, &error, &major, &minor, &reason);
    if (!display) {
        fprintf(stderr, "bell_watch: no display with XKB (%d)\n", reason);
        return 1;
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    printf("watching\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == event && ((XkbAnyEvent*)&e)->xkb_type == XkbBellNotify) {
            printf("bell\n");
            fflush(stdout);
        }
    }
}
