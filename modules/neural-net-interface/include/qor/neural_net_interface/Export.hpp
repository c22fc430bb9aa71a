#pragma once

// Plug-ins are built with hidden visibility; the types and functions of this
// library stay visible to them, so that a tensor made here is recognised by a
// dynamic cast in a plug-in and the other way round.
#define QOR_NEURAL_NET_INTERFACE_API __attribute__((visibility("default")))
