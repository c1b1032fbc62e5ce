// Takes the clipboard and never answers anyone who asks for it, as a hung program does. With
// "--on-copy-key" it shows a window and takes the clipboard only when C is pressed in it, as a hung
// editor asked to copy.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    if (argc < 2 || std::strcmp(argv[1], "--on-copy-key") != 0) {
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        std::printf("owner\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    XStoreName(display, window, "tavrelune-silent-editor");
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_c) {
            XSetSelectionOwner(display, clipboard, window, event.xkey.time);
            XFlush(display);
        }
        // SelectionRequest events are never answered.
    }
}
