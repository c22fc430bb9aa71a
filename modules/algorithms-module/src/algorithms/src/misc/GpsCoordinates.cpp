/*
 * Turns degree-minute-second text such as 51°30'36"N into signed decimal degrees, converts degree
 * pairs to radians and gives the great-circle distance in metres between two points. parseGPS
 * checks that each hemisphere letter fits its axis, then parses each string with the whole-text
 * regex. computeGPSDistance takes radians, so parsed values must pass through toRadians first.
 * Each pair holds latitude first and longitude second.
 */
#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/independent/ClassicNumbers.hpp"

namespace qor::algorithms::misc {

namespace {

// Degrees, the degree sign (UTF-8 C2 B0), minutes, an apostrophe, seconds, a
// double quote and the hemisphere; the whole text must match.
std::regex const DMS_GPS_REGEX("^(\\d+)\xC2\xB0\\s*(\\d+)'\\s*(\\d+\\.?\\d*)\"\\s*(N|S|E|W)$");

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
constexpr double EARTH_RADIUS_METRES = 6371000.0;

// The whole text as a number, with std::stod's exceptions but independent of
// the process locale, unlike std::stod.
double _toDouble(std::string const& text) {
  independent::NumberExtent extent;
  double const value = independent::readDouble(text, &extent);
  if (extent.outOfRange) {
    throw std::out_of_range("stod");
  }
  // A length of 0 means no number was read, and a shorter length means trailing text: "12.5x"
  // reads 4 of its 5 characters and is rejected.
  if (extent.length == 0 || extent.length != text.size()) {
    throw std::invalid_argument("stod");
  }
  return value;
}

}  // namespace

std::pair<double, double> toRadians(std::pair<double, double> const& degrees) {
  return {degrees.first * DEGREES_TO_RADIANS, degrees.second * DEGREES_TO_RADIANS};
}

float computeGPSDistance(std::pair<double, double> const& a, std::pair<double, double> const& b) {
  double const sinLatitude = std::sin((b.first - a.first) / 2.0);
  double const sinLongitude = std::sin((b.second - a.second) / 2.0);
  // Haversine term: h stays in 0..1, so both square roots below are real for ordinary inputs.
  double const h = sinLatitude * sinLatitude +
                   std::cos(a.first) * std::cos(b.first) * sinLongitude * sinLongitude;
  double const angle = 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h));
  // The central angle times the mean Earth radius gives metres, narrowed to float.
  return static_cast<float>(angle * EARTH_RADIUS_METRES);
}

double parseGPSCoordinate(std::string const& coordinate) {
  std::smatch match;
  if (!std::regex_search(coordinate, match, DMS_GPS_REGEX)) {
    throw std::runtime_error("Unable to convert GPS coordinates: " + coordinate);
  }
  // std::stoi throws std::out_of_range for digit runs too large for int.
  int const degrees = std::stoi(match[1].str());
  int const minutes = std::stoi(match[2].str());
  double const seconds = _toDouble(match[3].str());
  // For 51°30'36": 30/60 + 51 + 36/3600 = 51.51.
  double value = (minutes / 60.0 + degrees) + seconds / 3600.0;
  std::string const hemisphere = match[4].str();
  if (hemisphere == "S" || hemisphere == "W") {
    value = -value;
  }
  return value;
}

std::pair<double, double> parseGPS(std::string const& latitude, std::string const& longitude) {
  // These letter checks run before the regex, so a latitude ending in E fails with this message
  // and not the generic one.
  if (latitude.find_first_of("EW") != std::string::npos) {
    throw std::runtime_error("Could not parse GPS: latitude must not contain E or W!");
  }
  if (longitude.find_first_of("NS") != std::string::npos) {
    throw std::runtime_error("Could not parse GPS: longitude must not contain N or S!");
  }
  double const lat = parseGPSCoordinate(latitude);
  double const lon = parseGPSCoordinate(longitude);
  return {lat, lon};
}

}  // namespace qor::algorithms::misc
