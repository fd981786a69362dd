// Preloaded into the program (LD_PRELOAD): closing the connection to the X server never returns,
// as when the window system's clean-up deadlocks at the end of a run.
#include <unistd.h>

struct xcb_connection_t;

extern "C" void xcb_disconnect(xcb_connection_t*) {
    for (;;)
        ::pause();
}
