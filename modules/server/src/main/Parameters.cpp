/*
 * Parses the command line into Parameters in one pass, then checks which options belong together.
 * Update mode needs -d and does not look at the port, while server mode needs one -p with a valid
 * value. A missing -l falls back to "." and turns on test mode in both modes. _help prints the
 * usage text to standard error.
 */
#include "Parameters.hpp"

#include <iostream>
#include <stdexcept>

#include "MainTexts.hpp"
#include "qor/independent/OptionScanner.hpp"

namespace qor::lrplugin::server {

bool _getProgramParameters(int argc, char** argv, Parameters& parameters) {
  using qor::independent::getOption;
  using qor::independent::getOptionArgument;
  bool databaseGiven = false;
  bool portGiven = false;
  bool portValid = true;
  // The scan ends when getOption returns -1. Each option is handled as it comes, so a repeated
  // option keeps its last value.
  for (int option; (option = getOption(argc, argv, texts::kOptions)) != -1;) {
    // Read for every option, even though only the options marked with a colon in kOptions have
    // one.
    char const* const argument = getOptionArgument();
    switch (option) {
      case 'p':
        portGiven = true;
        try {
          // Leading digits, as std::stoi reads them. Port 0, or a number
          // that 16 bits would cut to 0, would bind a random port the host
          // plug-in never learns of.
          int const port = std::stoi(argument);
          if (port < 1 || port > 65535) throw std::out_of_range(argument);
          parameters.port = static_cast<std::uint16_t>(port);
        } catch (std::exception const&) {
          std::cerr << texts::kInvalidPort << '"' << argument << '"' << std::endl;
          // Scanning goes on so that later messages still appear. The failure is reported only
          // after the loop, and one bad -p fails the whole command line even when another -p is
          // valid.
          portValid = false;
        }
        break;
      case 'd':
        parameters.databasePath = argument;
        databaseGiven = true;
        break;
      case 'l':
        parameters.logPath = argument;
        break;
      case 'r':
        parameters.observeLightroom = false;
        break;
      case 'u':
        parameters.update = true;
        parameters.updateVersion = argument;
        break;
      case 'a':
        parameters.openDatabase = true;
        break;
      case 's':
        parameters.statusFile = argument;
        break;
      default:
        // option is an int, so the message shows the option's numeric code rather than a
        // character.
        std::cerr << texts::kUnknownOption << option << std::endl;
        break;
    }
  }
  // This is checked before the log default, so a failing update writes no default-log message.
  if (parameters.update && !databaseGiven) {
    std::cerr << texts::kMissingDatabase << std::endl;
    return false;
  }
  // Runs before the update return, so update mode also gets the "." default and test mode.
  if (parameters.logPath.empty()) {
    parameters.logPath = ".";
    std::cout << texts::kMissingLogPath << "."
              << "'" << std::endl;
    parameters.testMode = true;
  }
  // Update mode succeeds without -p, and any -p given with it is ignored even when invalid.
  if (parameters.update) return true;
  if (!portGiven) {
    std::cerr << texts::kMissingPort << std::endl;
    return false;
  }
  if (!portValid) return false;
  if (parameters.testMode) std::cout << texts::kTestMode << std::endl;
  return true;
}

void _help(std::string const& programName) {
  std::cerr << "\n"
            << texts::kUsage << programName << texts::kServerSynopsis << texts::kUpdateSynopsis
            << texts::kUsageOptions << "\n"
            << texts::kOptionsHeading << "\n"
            << texts::kOptionR << "\n"
            << texts::kOptionL << std::endl;
}

}  // namespace qor::lrplugin::server
