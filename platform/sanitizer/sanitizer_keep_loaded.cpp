// Pins every shared library loaded so far (sanitizer builds only).
#include "platform/sanitizer/sanitizer_keep_loaded.h"

#include <dlfcn.h>
#include <link.h>

namespace {

int pin(dl_phdr_info* info, size_t, void*) {
  // NOLOAD: only a handle of a library already loaded; NODELETE: never unloaded.
  if (info->dlpi_name && info->dlpi_name[0]) {
    void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle) dlclose(handle);
  }
  return 0;
}

}  // namespace

void sanitizer_keep_loaded_libraries() { dl_iterate_phdr(pin, nullptr); }
