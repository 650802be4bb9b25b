// Inside the platform layer: the Windows virtual-key codes of the DirectInput
// key codes (keycodes.cpp).
#pragma once

// Virtual-key code of a DirectInput key code (0 when the key has none).
int vk_from_dik(int dik);
