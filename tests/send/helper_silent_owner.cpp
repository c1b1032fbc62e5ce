// Takes the clipboard and never answers anyone who asks for it, as a hung program does.
#include <X11/Xlib.h>
#include <cstdio>
#include <unistd.h>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window, CurrentTime);
    XSync(display, False);
    std::printf("owner\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
