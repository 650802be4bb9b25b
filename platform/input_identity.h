// Inside the platform layer: the instance identity of an input device as the
// device list gives it out. Byte 0 holds the kind; bytes 12 ... 15 hold a tag
// so that a foreign identity never matches. The backend's game controllers
// (KIND_DEVICE_JOYSTICK) keep their own number in bytes 4 ... 7.
#pragma once
#include <cstdint>
#include <cstring>

enum : uint8_t { KIND_MOUSE = 1, KIND_KEYBOARD = 2, KIND_DEVICE_JOYSTICK = 3, KIND_SCRIPTED_CONTROLLER = 4 };
inline constexpr uint8_t IdentityTag[4] = {'d', 't', 'i', 'n'};

inline bool input_identity_valid(const uint8_t instance_guid[16]) {
  return memcmp(instance_guid + 12, IdentityTag, 4) == 0;
}

// True for the scripted controller (its force feedback is the recording device).
inline bool input_identity_scripted(const uint8_t instance_guid[16]) {
  return input_identity_valid(instance_guid) && instance_guid[0] == KIND_SCRIPTED_CONTROLLER;
}
