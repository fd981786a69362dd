#pragma once

// What the program looks up in its Wayland library, which it loads only on Wayland so that a
// start on X11 maps none of the Wayland client libraries. C names, so that dlsym finds them as
// written here.

extern "C" {

// finishWaylandReads (WaylandReads.h), for at most limitMs milliseconds.
using FlaschomatFinishWaylandReads = void (*)(long long limitMs) noexcept;

void flaschomatFinishWaylandReads(long long limitMs) noexcept;
}

inline constexpr const char* finishWaylandReadsSymbol = "flaschomatFinishWaylandReads";
