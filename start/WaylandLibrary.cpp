#include "WaylandLibrary.h"

#ifdef FLASCHOMAT_RASTER_WAYLAND
#include "RasterWaylandSelection.h"
#endif

#include <QGuiApplication>

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace {

// The program's private folder as installed, then beside the program as in the build tree.
constexpr const char* libraryPlaces[] = {FLASCHOMAT_WAYLAND_LIBRARY_INSTALLED,
                                         FLASCHOMAT_WAYLAND_LIBRARY_NAME};

// Found from the kernel's name for the running program, which no caller can change (argv[0] can).
std::string installedLibrary() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    for (const char* place : libraryPlaces) {
        const std::filesystem::path candidate = program.parent_path() / place;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

} // namespace

WaylandLibrary::WaylandLibrary() : m_path(installedLibrary()) {
#ifdef FLASCHOMAT_RASTER_WAYLAND
    // The library holds the integration; without it, Qt's own is used.
    if (!m_path.empty())
        selectRasterWaylandBuffers(FLASCHOMAT_PINNED_QT_VERSION);
#endif
}

void WaylandLibrary::loadOnWayland() {
    if (m_path.empty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    // Never closed: Qt keeps the buffer integration it makes from it until the very end.
    void* library = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    m_finishReads =
        reinterpret_cast<FlaschomatFinishWaylandReads>(dlsym(library, finishWaylandReadsSymbol));
}

void WaylandLibrary::finishReads(std::chrono::milliseconds limit) const {
    if (m_finishReads)
        m_finishReads(limit.count());
}
