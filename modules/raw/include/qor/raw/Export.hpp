#pragma once

// The image-reading library's interface stays visible to every library that
// links it, whatever visibility the linking target is built with.
#define QOR_RAW_API __attribute__((visibility("default")))
