// The backend chosen at start: the one place that picks a backend's table.
#include "platform/backend_ops.h"
#include "platform/plat_backend.h"

static const PlatBackendOps* Ops = &SdlBackendOps;

void plat_set_backend(PlatBackend backend) {
  Ops = backend == PLAT_BACKEND_HEADLESS ? &HeadlessBackendOps : &SdlBackendOps;
}
const PlatBackendOps& backend_ops() { return *Ops; }
