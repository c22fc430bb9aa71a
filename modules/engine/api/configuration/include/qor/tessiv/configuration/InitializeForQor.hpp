#pragma once

// The edition builders: each turns the caller's InitializationData into the
// complete engine settings of its edition. Everything that differs between
// installations comes from the data (database host, port and name, the
// automatic-update flag, plug-in path, shared-libraries path, log file);
// everything else is a constant of the edition. Every resource file is named
// by a path relative to the edition's data folder, put in front of it
// without a separator. The database password is read from the environment
// variable TESSIV_DATABASE_PASSWORD (empty when unset); none is compiled in.
//
// No builder checks its input or any file: the settings transfer does
// (ConfigurationInitializer). Each returns the record by value and keeps
// nothing, but refills InitializationParams, holding its mutex for the whole
// build, so builds on several threads run one after another and each record
// holds only its own paths. Exceptions of the shared tables (TessivException
// 100) and allocation failures pass on; no partial record escapes.

#include "qor/tessiv/api/data/InitializationData.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"

namespace qor::tessiv::api::initialization {

// The Lightroom plug-in edition, which initialize(InitializationData) uses:
// data folder pluginPath + "/data/" (plain concatenation: "./" gives
// ".//data/").
ApiInitializer _getApiInitializerForLightroomPlugin(InitializationData const& data);

// The desktop edition: data folder pluginPath itself, the face-identity
// network faceIdentifierEfficientNet with the plain thresholds file, lazy
// resource creation, raw previews from 1024 pixels.
ApiInitializer _getApiInitializerForArdeno(InitializationData const& data);

// The unit-test edition: first writes "TessivAPI: InitializeForQOR: Using
// networks for inference engine CoreML" and a line end to standard output
// and flushes it (on every call, also one that fails later); data folder
// pluginPath itself; DummySegmenter among six segmenters, SceneContentTagger
// also a recommendation tagger, no re-sorting, the hardware thread count for
// resource loading, thumbnails on, DNG previews from 1024 pixels.
ApiInitializer _getApiInitializerForUnitTest(InitializationData const& data);

// The partner edition: as the Lightroom plug-in edition without the
// focus, blur and brightness taggers and their networks, with
// faceIdentifierEfficientNet and previews from 1024 pixels.
ApiInitializer getApiInitializerForVelto(InitializationData const& data);

}  // namespace qor::tessiv::api::initialization
