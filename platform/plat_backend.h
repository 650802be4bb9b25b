// Which backend serves the window, input, sound and graphics groups of the
// platform layer. Chosen once at start, before any of those groups is used.
#pragma once

enum PlatBackend {
  PLAT_BACKEND_SDL,       // real window, devices and sound; OpenGL device
  PLAT_BACKEND_HEADLESS,  // no window: memory device, scripted input, clock-driven audio
};

// Picks the backend's table (platform/backend_ops.h); every group then goes
// through it, so nothing else asks which backend is in use.
void plat_set_backend(PlatBackend backend);
