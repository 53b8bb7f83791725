// The module entry on ELF platforms: when the module is loaded, keep its
// load base address as the module handle.
#include <dlfcn.h>

#include "plugin/module_handle.h"
#include "quarnel.h"

namespace {

__attribute__((constructor)) void storeModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&MRDescribeMe), &info) != 0)
        quarnel::plugin::moduleHandle = info.dli_fbase;
}

}  // namespace
