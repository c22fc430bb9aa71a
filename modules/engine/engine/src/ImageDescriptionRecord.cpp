/*
 * Compiles DescriptionRecord here for both photo kinds, registered and unregistered.
 */
#include "qor/tessiv/engine/ImageDescriptionRecord.hpp"

namespace qor::tessiv::engine {

template class DescriptionRecord<RegisteredImage>;
template class DescriptionRecord<UnregisteredImage>;

}  // namespace qor::tessiv::engine
