// The backend chosen at start.
#include "platform/plat_backend.h"

static PlatBackend Backend = PLAT_BACKEND_SDL;

void plat_set_backend(PlatBackend backend) { Backend = backend; }
PlatBackend plat_backend() { return Backend; }
