// Inside the platform layer: what a backend supplies for the window, the
// input devices, the sound output and the graphics device. platform/sdl/ and
// platform/headless/ each fill one table (headless/ doubles as the template
// for a new port: every entry is there, the ones it has no device for are
// no-ops); backend.cpp picks one when the program starts. The
// backend-neutral code calls only through the picked table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plat_input.h"

struct GfxBackendOps;

struct PlatBackendOps {
  // The window: create it hidden at (x, y) with the size; false when the
  // system cannot make one.
  bool (*window_create)(const char* title, int x, int y, int width, int height);
  void (*window_show)();
  void (*window_show_cursor)(bool show);
  void (*window_destroy)();
  // Fills the whole window with a Windows colour value 0x00BBGGRR.
  void (*window_fill)(uint32_t colorref);
  // Turns what the window system has delivered into funnel input and
  // messages (input_funnel.h).
  void (*pump_events)();

  // Game controllers: the devices' own set-up (false with the failing
  // device's name), their listing after the keyboard and mouse, and the one
  // opened controller. Arrivals and removals come in through pump_events
  // (funnel_device_arrived, funnel_device_removed).
  bool (*input_create)(char* error_name, size_t size);
  void (*input_destroy)();
  int (*enum_joysticks)(PlatDeviceInstance* out, int max);
  bool (*open_joystick)(const uint8_t instance_guid[16]);
  void (*close_joystick)();

  // Force feedback of the open game controller (plat_haptic.h): open
  // (its PLAT_HAPTIC_... effects; 0 with the reason when it has none), close,
  // the constant force, the spring-and-damper fallback, stop, the device's
  // own centring. Closing the controller closes its force feedback first.
  uint32_t (*haptic_open)(char* error, size_t size);
  void (*haptic_close)();
  bool (*haptic_constant)(float level, uint32_t length_ms);
  bool (*haptic_spring_damper)(float spring, float damper, uint32_t length_ms);
  void (*haptic_stop)();
  bool (*haptic_autocentre)(int percent);

  // The sound device that plays the stream buffer (audio_internal.h): open
  // (false with the reason), close, the start of playback at the clock's
  // now_ms, and the guard around every touch of the buffer or its cursor
  // (the device does not read while it is held).
  bool (*audio_open)(char* error, size_t size);
  void (*audio_close)();
  void (*audio_start)(uint32_t now_ms);
  void (*audio_guard_begin)();
  void (*audio_guard_end)();

  // The graphics device.
  const GfxBackendOps* gfx;
};

extern const PlatBackendOps SdlBackendOps;       // platform/sdl
extern const PlatBackendOps HeadlessBackendOps;  // platform/headless

// The table of the backend chosen with plat_set_backend.
const PlatBackendOps& backend_ops();
