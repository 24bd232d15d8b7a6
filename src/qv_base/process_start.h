// What a program sets in its own environment before it starts any thread, written once for
// every program: no library writes the environment.
#pragma once

#include <cstdint>

namespace qv::process {

// Whether the program draws into a window or without one (a screenshot, a test, a measurement).
enum class Screen : std::uint8_t { Window, None };

// Called first thing in main, or while a test or benchmark program builds its static objects
// (its main is the library's own), while the process has one thread: changing the environment
// while another thread reads it is undefined. Sets what the drivers and runtimes read when they
// start:
// - LP_NUM_THREADS: the software rasteriser's threads, two per processor on machines of up to
//   eight processors, unless the player set it;
// - ORT_DISABLE_TELEMETRY=1: the speech runtime keeps no device id or database in the home folder;
// - EGL_PLATFORM=surfaceless for a program without a window, unless the player set it, or EGL
//   finds no adapter where no display server runs. A windowed program leaves it alone: its device
//   must present to the window.
void prepare(Screen screen);

}  // namespace qv::process
