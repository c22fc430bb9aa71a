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
// folder under the model file's own name and is reused when `force` is false
// and it was compiled from the same file (absolute path, size and
// modification time, recorded inside the bundle); else the model is compiled
// again and the entry replaced. Entries are put in place by renaming, so a
// reader never sees half an entry made that way.
//
// The cache folder and the missing folders above it are created with mode
// 0700; a cache folder that exists must be a folder of this process's user,
// and loses any access of others.
//
// Throws std::runtime_error "Unable to compile model on the device[: reason]"
// when the model cannot be compiled (the cache stays unchanged),
// "neural_net_interface: CoreML: unable to create directory for compiled
// models: <folder>: <reason>" when the cache folder cannot be made or belongs
// to another user, and the file system's exceptions when replacing an entry
// fails. Takes no lock;
// concurrent callers in one or several processes each put a complete entry
// in place.
std::string _compileModel(const std::string& modelPath, const bool& force);

// Holds the process-wide lock of the cache entry that `modelPath` uses (one
// lock per model file name). Model files of one name in different folders
// share an entry, and each replaces it with its own compiled copy: the lock
// keeps one network from loading its instances while another puts a
// different model in place. Taken before, never while, holding the lock that
// serialises the loading of model instances.
std::unique_lock<std::mutex> _lockCacheEntry(const std::string& modelPath);

// The name of the file inside a compiled bundle that records which model
// file it was compiled from.
inline constexpr const char* kCompiledFromFileName = "compiled-from";

}  // namespace qor::neural_net_interface::implementation_wrapper
