#pragma once

// Call before QApplication is made.
//
// Qt 6.4's Wayland plug-in asks its OpenGL integration whether it may draw its own title bar,
// and so loads EGL, the Mesa driver and LLVM (tens of megabytes, and their leaks at exit) for a
// window that the CPU paints. This selects an integration of the program's own, which uses no
// OpenGL and lets Qt draw the title bar, unless the user has chosen one.
void preferRasterWaylandBuffers();
