#pragma once

// Every result record of the engine API, grouped by concern. Standard C++
// only: the server includes this header.
//
// The shape all records share: a plain record with public members and no
// base class, no virtual operation and no accessor; the first member is
// `status`, the values of a successful call follow. Two kinds of constructor:
// - the failure constructor, from a StatusResult, copies it into `status`
//   and leaves every container empty and every scalar at its failure value
//   (written as the member's initial value; it never checks the code);
// - the success constructors take the values in member order and set
//   `status` to code 0 with an empty description. Parameters taken as `&&`
//   are moved from, leaving the caller's container empty; parameters taken
//   as `const&` are copied. Members computed from others (hasErrors) are
//   computed before the containers are moved in.
// Readers check `status` first: a failure record may hold default values that
// look like an answer. Records are copyable and movable; construction fails
// only for lack of memory. Regions are shared through std::shared_ptr.

#include "qor/tessiv/api/results/AnnotationResults.hpp"
#include "qor/tessiv/api/results/ImageResults.hpp"
#include "qor/tessiv/api/results/RegionResults.hpp"
#include "qor/tessiv/api/results/SearchResults.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"
#include "qor/tessiv/api/results/TaskResults.hpp"
