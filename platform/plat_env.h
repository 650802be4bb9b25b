// The process's environment variables.
#pragma once

// Sets the environment variable name of this process to value; a null value
// removes it. False when the system refuses.
bool plat_set_env(const char* name, const char* value);
