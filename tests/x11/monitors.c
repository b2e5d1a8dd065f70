/* Splits the X screen into RandR monitors, as two monitors side by side show to a program: the
 * first takes the screen's output (so no monitor of the whole screen is left), the others none.
 * Usage: monitors WIDTHxHEIGHT+X+Y...   Prints each monitor the server then reports. */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>

static int failed;

static int report(Display* display, XErrorEvent* error)
{
    (void)display;
    fprintf(stderr, "monitors: X error %d on request %d.%d\n", error->error_code, error->request_code,
        error->minor_code);
    failed = 1;
    return 0;
}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(NULL);
    if (!display || argc < 2) {
        fprintf(stderr, "usage: monitors WIDTHxHEIGHT+X+Y... (with DISPLAY set)\n");
        return 2;
    }
    XSetErrorHandler(report);
    int major, minor;
    /* The server takes monitors only from a client that said it speaks RandR 1.5. */
    if (!XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105) {
        fprintf(stderr, "monitors: the server has no RandR 1.5\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    for (int i = 1; i < argc; ++i) {
        unsigned width, height;
        int x, y;
        if (sscanf(argv[i], "%ux%u+%d+%d", &width, &height, &x, &y) != 4) {
            fprintf(stderr, "monitors: not WIDTHxHEIGHT+X+Y: %s\n", argv[i]);
            return 2;
        }
        const int outputs = i == 1 && resources && resources->noutput > 0 ? 1 : 0;
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, outputs);
        char name[32];
        snprintf(name, sizeof name, "monitor-%d", i);
        monitor->name = XInternAtom(display, name, False);
        monitor->primary = i == 1;
        monitor->x = x;
        monitor->y = y;
        monitor->width = (int)width;
        monitor->height = (int)height;
        monitor->mwidth = (int)width * 254 / 960;
        monitor->mheight = (int)height * 254 / 960;
        if (outputs)
            monitor->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    XSync(display, False);
    int count;
    XRRMonitorInfo* all = XRRGetMonitors(display, root, False, &count);
    for (int i = 0; i < count; ++i)
        printf("%s %dx%d+%d+%d\n", XGetAtomName(display, all[i].name), all[i].width, all[i].height, all[i].x,
            all[i].y);
    XCloseDisplay(display);
    return failed;
}
