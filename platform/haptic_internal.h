// Inside the platform layer: what the device list needs of the force feedback
// (haptic.cpp).
#pragma once
#include <cstdint>

// The effects the recording device (the scripted wheel's force feedback) offers.
uint32_t haptic_recorder_effects();
