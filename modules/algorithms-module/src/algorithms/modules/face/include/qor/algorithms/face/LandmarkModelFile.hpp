#pragma once

// The walk over a landmark model file before dlib reads it. dlib's reader
// sizes each vector and matrix by the count the file gives before it reads
// the items counted, and a fit indexes the model's arrays by numbers from
// the file without checking them: one damaged byte then asks for gigabytes,
// or lets the first fit read outside the model. The walk reads the file as
// dlib deserializes a dlib::shape_predictor of version 1 (dlib/serialize.h,
// dlib/matrix/matrix.h, dlib/image_processing/shape_predictor.h), keeps none
// of it, and refuses what dlib would fail on and what a fit could not use
// safely.

#include <cstdint>
#include <string>

namespace qor::algorithms::face {

/// What the walk found in a model file that passed it.
struct LandmarkModelLayout {
  std::uint64_t parts = 0;     // points a fit places: half the initial shape's length
  std::uint64_t cascades = 0;  // forests, one per step of a fit
  std::uint64_t trees = 0;     // over all cascades
  std::uint64_t bytes = 0;     // where the model ends; dlib leaves any bytes after it alone
};

/// Walks the shape-predictor model file at `path` and returns its layout
/// when dlib's reader reads it and a fit on it stays inside the model and
/// within a small multiple of the work and memory of the shipped 68-part
/// model:
/// - the version is 1; the initial shape is one column of an even length,
///   of at least the 48 parts the face plug-ins read (the 68-point layout up
///   to the right eye's last point, landmark::THROUGH_EYES) and at most
///   1,000 parts;
/// - there are at most 150 forests (cascades), each of at least one tree,
///   and as many anchor-index lists and delta lists as forests; each
///   cascade has as many deltas as anchor indices (its features), at least
///   one and at most 5,000;
/// - over all cascades at most 75,000 trees and 1,200,000 leaves, at most
///   10,200,000 values a fit adds (trees times the shape's length) and
///   163,200,000 leaf values (leaves times the shape's length);
/// - every anchor index is below the number of parts, and both feature
///   indices of every split are below the features of the split's cascade;
/// - every tree has at least one leaf more than splits (a traversal can end
///   in any leaf from 0 to the number of splits), and every leaf is as long
///   as the initial shape;
/// - every float (initial shape, split thresholds, leaves, deltas) is a
///   finite number as dlib makes it, a float; the initial shape's lie within
///   -1 and 2 (box units: the face box spans 0 to 1), the leaves' and
///   deltas' within -1e6 and 1e6.
/// Numbers in dlib's old text form of floats are read as dlib reads them, in
/// the global locale.
///
/// Otherwise throws std::runtime_error, whose text says what is wrong, names
/// the item (cascade, tree, split, leaf, anchor index or delta, each counted
/// from 0) and gives the byte offset at which it starts (for a float out of
/// bounds, the float's own): for a file that cannot be opened or read or is
/// not a regular file, that ends inside the model, that holds a number dlib
/// does not read, that counts more items than bytes are left after the count
/// (every item takes at least one), or that breaks a rule above.
///
/// Reads the file once, up to the model's end, in chunks of 1 MiB; a split
/// index out of range is located by a second walk up to its cascade. Holds
/// one chunk and one number per cascade read, and sizes nothing by a count
/// from the file. Safe from any number of threads.
LandmarkModelLayout walkLandmarkModelFile(std::string const& path);

}  // namespace qor::algorithms::face
