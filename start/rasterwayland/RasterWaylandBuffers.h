#pragma once

// Registers the program's Wayland buffer integration without OpenGL with Qt and selects it (see
// RasterWaylandSelection.h), for a program that links it in. Call before QApplication is made.
void preferRasterWaylandBuffers();
