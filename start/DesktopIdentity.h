#pragma once

// Program icon and desktop entry: how the desktop shows the running program and finds its
// launcher. Call once, right after the application object exists.
void prepareApplication();
