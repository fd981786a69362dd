// xwindow wait|ping|close TITLE [TIMEOUT_SECONDS]
//
//   wait   waits until a window with this title is mapped and prints its id; the title
//          may carry the mark of unsaved changes ("TITLE*")
//   ping   sends it _NET_WM_PING and waits for the answer, so that every event
//          sent to it before has reached its event loop
//   close  sends it WM_DELETE_WINDOW, as the close box of a window manager does
//
// Exit status: 0 done, 1 no such window or no answer in time, 2 usage or display error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto pollInterval = std::chrono::milliseconds(50);
constexpr int defaultTimeoutSeconds = 30;

// Windows come and go while we walk the tree; a request about a window that
// has just gone away must not end this program.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

std::string windowTitle(Display* display, Window window) {
    Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long length = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8String, &type, &format,
                           &length, &remaining, &data) == Success &&
        type == utf8String && format == 8 && data != nullptr) {
        title.assign(reinterpret_cast<const char*>(data), length);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (!title.empty()) {
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// A window with unsaved changes shows them in its title as Qt marks them, with a "*" added.
bool titleMatches(const std::string& shown, std::string_view title) {
    return shown == title ||
           (shown.size() == title.size() + 1 && shown.starts_with(title) && shown.back() == '*');
}

std::optional<Window> findViewableWindow(Display* display, Window parent, std::string_view title) {
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &childCount) == 0) {
        return std::nullopt;
    }
    std::vector<Window> windows(children, children + childCount);
    if (children != nullptr) {
        XFree(children);
    }
    for (Window window : windows) {
        if (isViewable(display, window) && titleMatches(windowTitle(display, window), title)) {
            return window;
        }
        if (auto found = findViewableWindow(display, window, title)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<Window> waitForWindow(Display* display, std::string_view title,
                                    Clock::time_point deadline) {
    for (;;) {
        if (auto window = findViewableWindow(display, DefaultRootWindow(display), title)) {
            return window;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

bool supportsProtocol(Display* display, Window window, Atom protocol) {
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            found = found || protocols[i] == protocol;
        }
        XFree(protocols);
    }
    return found;
}

void sendProtocolMessage(Display* display, Window window, Atom protocol, long eventMask) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, eventMask, &event);
    XSync(display, False);
}

bool closeWindow(Display* display, Window window) {
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (!supportsProtocol(display, window, deleteWindow)) {
        std::fprintf(stderr, "xwindow: window 0x%lx does not accept WM_DELETE_WINDOW\n", window);
        return false;
    }
    sendProtocolMessage(display, window, deleteWindow, NoEventMask);
    return true;
}

// A client answers _NET_WM_PING from its event loop by sending the message
// back to the root window, where we listen for it. Toolkits differ in the
// event mask they send it with (Qt: structure, others: substructure notify).
bool pingWindow(Display* display, Window window, Clock::time_point deadline) {
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    if (!supportsProtocol(display, window, ping)) {
        std::fprintf(stderr, "xwindow: window 0x%lx does not answer _NET_WM_PING\n", window);
        return false;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    sendProtocolMessage(display, window, ping, NoEventMask);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == root &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                static_cast<Window>(event.xclient.data.l[2]) == window) {
                return true;
            }
        }
        std::this_thread::sleep_for(pollInterval);
    }
    std::fprintf(stderr, "xwindow: window 0x%lx did not answer the ping\n", window);
    return false;
}

int usage() {
    std::fputs("usage: xwindow wait|ping|close TITLE [TIMEOUT_SECONDS]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        return usage();
    }
    const std::string_view command = argv[1];
    const std::string_view title = argv[2];
    if (command != "wait" && command != "ping" && command != "close") {
        return usage();
    }
    const int timeoutSeconds = argc == 4 ? std::atoi(argv[3]) : defaultTimeoutSeconds;
    if (timeoutSeconds <= 0) {
        return usage();
    }
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xwindow: cannot open display '%s'\n", XDisplayName(nullptr));
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);

    int status = 1;
    if (auto window = waitForWindow(display, title, deadline)) {
        if (command == "wait") {
            std::printf("%lu\n", *window);
            status = 0;
        } else if (command == "ping") {
            status = pingWindow(display, *window, deadline) ? 0 : 1;
        } else {
            status = closeWindow(display, *window) ? 0 : 1;
        }
    } else {
        std::fprintf(stderr, "xwindow: no window titled '%.*s' appeared within %d s\n",
                     static_cast<int>(title.size()), title.data(), timeoutSeconds);
    }
    XCloseDisplay(display);
    return status;
}
