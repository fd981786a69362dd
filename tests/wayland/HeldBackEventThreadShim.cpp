// Preloaded into the program (LD_PRELOAD): Qt's Wayland event thread goes on only a while after
// it is woken to read, as on a machine so busy that it gets no processor in time. The close's
// clean-up then overtakes the read that the main thread prepared for it, every time: what a
// loaded machine does now and then. Each hold is noted on the standard error output, so that a
// test sees that the thread was found at all.
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace {

constexpr long heldBackNanoseconds = 300'000'000;

using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);

CondWait libcCondWait() {
    static const auto real =
        reinterpret_cast<CondWait>(dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    return real;
}

// Both of Qt's Wayland reader threads carry this name; only the event thread waits on a
// QWaitCondition (for the main thread to prepare its read), the other one reads by itself.
bool isQtWaylandEventThreadWait(const void* caller) {
    char name[16] = {};
    Dl_info callerLibrary{};
    return pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
           std::strcmp(name, "WaylandEventThr") == 0 && dladdr(caller, &callerLibrary) != 0 &&
           callerLibrary.dli_fname && std::strstr(callerLibrary.dli_fname, "libQt6Core");
}

void holdBack() {
    constexpr std::string_view note = "Wayland event thread held back\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, note.data(), note.size());
    timespec pause{0, heldBackNanoseconds};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

} // namespace

extern "C" int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    const int result = libcCondWait()(condition, mutex);
    if (result == 0 && isQtWaylandEventThreadWait(__builtin_return_address(0))) {
        // Woken, but not yet running: the mutex stays free meanwhile, as for a thread that has
        // not been scheduled. Every caller checks its condition again after a wait.
        pthread_mutex_unlock(mutex);
        holdBack();
        pthread_mutex_lock(mutex);
    }
    return result;
}
