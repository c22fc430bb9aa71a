#pragma once

// The library is built with hidden visibility; what carries this mark is its
// interface, visible to the server, the engine and the prompt-encoder
// plug-in (itself built with hidden visibility) alike.
#define QOR_NLP_API __attribute__((visibility("default")))
