#pragma once

#include <mutex>
#include <string>

namespace qor::neural_net_interface::implementation_wrapper {

// The folder of compiled models: "qor_neural_net_interface" in the user's
// cache directory ($XDG_CACHE_HOME when it is an absolute path, else
// $HOME/.cache, else the home directory of the user database + "/.cache").
// A shared temporary directory would let another user plant or swap the
// bundles this process loads and runs. Throws std::runtime_error with the
// "unable to create directory" text when no home directory is known.
std::string _compiledModelFolder();

// The path of a compiled copy of the model at `modelPath` that the platform
// layer can load.
//
// A path whose last element ends in ".mlmodelc" already names a compiled
// bundle and is returned unchanged. Otherwise the bundle lives in the cache
// folder under the model file's own name, "-" and the SHA-256 of its bytes
// (lower-case hex), so that an entry holds the compilation of exactly those
// bytes: same-named model files of different content never share one, and
// the same bytes under one name share one wherever they lie. An entry is
// reused when `force` is false and it records that digest; else the model is
// compiled again and put in place. Entries are complete before they are put
// in place by one rename, so a reader in any process finds a whole entry or
// none; a forced compilation swaps the entry for the new one in one step.
//
// The cache folder and the missing folders above it are created with mode
// 0700; a cache folder that exists must be a folder of this process's user,
// and loses any access of others.
//
// Throws std::runtime_error "Unable to compile model on the device[: reason]"
// when the model cannot be compiled or its file changed while it was
// compiled (the cache stays unchanged), "neural_net_interface: CoreML:
// unable to create directory for compiled models: <folder>: <reason>" when
// the cache folder cannot be made or belongs to another user, and the file
// system's exceptions when putting an entry in place fails. Takes no lock:
// concurrent callers in one or several processes that compile one model each
// find a complete entry of its bytes at the returned path.
std::string _compileModel(const std::string& modelPath, const bool& force);

// Holds the process-wide lock of the model file name of `modelPath`, so that
// networks of one model built at once in this process compile it once, and a
// network's forced compilation does not swap the entry while another of this
// process loads it. Taken before, never while, holding the lock that
// serialises the loading of model instances.
std::unique_lock<std::mutex> _lockCacheEntry(const std::string& modelPath);

// The name of the file inside a cache entry that records the digest of the
// bytes it was compiled from, followed by a line break.
inline constexpr const char* kCompiledFromFileName = "compiled-from";

}  // namespace qor::neural_net_interface::implementation_wrapper
