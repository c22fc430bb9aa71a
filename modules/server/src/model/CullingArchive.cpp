// The stored form of a culling configuration: the only unit that sees
// Boost.Serialization.

#include <cmath>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/io/ios_state.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "CullingFields.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"

namespace qor::lrplugin::model {

namespace {

// The archive writes a non-finite float as "nan" or "inf", which its reader
// refuses: a project stored with one could never be read again.
bool _finite(CullingConfiguration const& configuration) {
  auto const& grouping = configuration.grouping();
  return std::isfinite(grouping.peopleThreshold()) &&
         std::isfinite(grouping.sceneEmbeddingThreshold()) &&
         std::isfinite(grouping.colorHistogramThreshold()) &&
         std::isfinite(configuration.smartSelection().percentageOfImagesPerScene());
}

}  // namespace

// The archive formats numbers with the stream's locale; the stored form is
// that of the classic locale whatever the process's global locale is, and the
// caller's locale is put back afterwards.
std::ostream& operator<<(std::ostream& stream, CullingConfiguration const& configuration) {
  if (!_finite(configuration)) {
    throw std::runtime_error(
        "CullingConfiguration::serialize: a threshold or percentage is not a finite number");
  }
  boost::io::ios_locale_saver const saver(stream, std::locale::classic());
  boost::archive::text_oarchive archive(stream);
  archive << configuration;
  return stream;
}

std::istream& operator>>(std::istream& stream, CullingConfiguration& configuration) {
  boost::io::ios_locale_saver const saver(stream, std::locale::classic());
  boost::archive::text_iarchive archive(stream);
  archive >> configuration;
  return stream;
}

std::string CullingConfiguration::serialize() const {
  std::ostringstream text;
  text << *this;
  return text.str();
}

CullingConfiguration CullingConfiguration::parse(std::string const& text) {
  std::istringstream stream(text);
  CullingConfiguration configuration;
  stream >> configuration;
  return configuration;
}

}  // namespace qor::lrplugin::model
