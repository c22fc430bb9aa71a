#pragma once

// Plug-ins are built with hidden visibility; the functions of this library
// stay visible to every library and plug-in that links it.
#define QOR_INDEPENDENT_API __attribute__((visibility("default")))
