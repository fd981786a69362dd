#include "WaylandLibrary.h"

#ifdef FLASCHOMAT_RASTER_WAYLAND
#include "start/rasterwayland/RasterWaylandSelection.h"
#endif

#include <QGuiApplication>

#include <climits>
#include <dlfcn.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace {

// The program's private folder as installed, then beside the program as in the build tree.
constexpr const char* libraryPlaces[] = {FLASCHOMAT_WAYLAND_LIBRARY_INSTALLED,
                                         FLASCHOMAT_WAYLAND_LIBRARY_NAME};

// Found from the kernel's name for the running program, which no caller can change (argv[0] can).
// Plain system calls: std::filesystem would page in a part of the C++ library that nothing else in
// the start uses.
std::string installedLibrary() {
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof program)
        return {};
    const std::string_view programPath(program, static_cast<std::size_t>(length));
    const std::size_t slash = programPath.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    for (const char* place : libraryPlaces) {
        const std::string candidate = std::string(programPath.substr(0, slash + 1)) + place;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return candidate;
    }
    return {};
}

} // namespace

WaylandLibrary::WaylandLibrary() : m_path(installedLibrary()) {
#ifdef FLASCHOMAT_RASTER_WAYLAND
    // The library holds the integration; without it, Qt's own is used.
    if (!m_path.empty())
        m_selectedRasterBuffers = selectRasterWaylandBuffers(FLASCHOMAT_PINNED_QT_VERSION);
#endif
}

void WaylandLibrary::loadOnWayland() {
    if (m_path.empty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    // Never closed: Qt keeps the buffer integration it makes from it until the very end.
    void* library = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
#ifdef FLASCHOMAT_RASTER_WAYLAND
        // A damaged or mismatched file: the integration it should bring is not there, so Qt is
        // given back its own, with its title bar. Qt reads the name only when it first shows a
        // window, which is still to come.
        if (m_selectedRasterBuffers)
            qunsetenv(waylandBufferIntegrationVariable);
#endif
        return;
    }
    m_finishReads =
        reinterpret_cast<FlaschomatFinishWaylandReads>(dlsym(library, finishWaylandReadsSymbol));
}

void WaylandLibrary::finishReads(std::chrono::milliseconds limit) const {
    if (m_finishReads)
        m_finishReads(limit.count());
}
