// The module handle that the module entry stores and MRDescribeMe reports.
#pragma once

namespace quarnel::plugin {

extern void *moduleHandle;

}  // namespace quarnel::plugin
