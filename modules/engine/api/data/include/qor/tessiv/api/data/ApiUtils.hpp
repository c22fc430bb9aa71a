#pragma once

// Conversions between file paths and the "file://" URIs under which the
// engine knows photos. Standard C++ only.
//
// Unlike the request functions of the engine API these take no lock, need no
// initialised engine and touch no engine state; they may be called from any
// thread at any time. They return the converted string and report a failure
// by throwing TessivException: code 100 for an invalid argument, 2 for any
// other failure, with the description of the failure unchanged.

#include <string>

namespace qor::tessiv::api {

// "file://" + the percent-encoded path ("/a b%" gives "file:///a%20b%25");
// fileUriToPath of the result gives the path back.
std::string pathToFileUri(std::string const& path);

// The decoded path of a file URI. Code 100 with "_trySplitUri: URI is
// invalid: <uri>" when it holds no "://", "fileUriToPath: URI is not a file
// URI: <uri>" when the scheme, in any case, is not "file", and
// "_hexToByte: invalid encoding: <escape>" for a "%" not followed by two
// hexadecimal digits.
std::string fileUriToPath(std::string const& uri);

}  // namespace qor::tessiv::api
