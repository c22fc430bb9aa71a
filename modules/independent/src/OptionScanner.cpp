/*
 * Scans a command line one word at a time in the manner of getopt. Each call reads the word at the
 * shared index and looks its letter up in the option string, where a letter followed by ':' takes
 * the next word as its argument. It then advances the index. Results stay in file-scope state that
 * the accessors return by reference, so callers can reset the index or silence messages between
 * calls.
 */
#include "qor/independent/OptionScanner.hpp"

#include <cstring>
#include <iostream>

#include "IndependentTexts.hpp"

namespace qor::independent {

namespace {

// The scanner's process-wide state; unguarded, for one thread at start-up.
int gErrorFlag = 1;
// Starts at 1 to skip the program name in argv[0].
int gOptionIndex = 1;
int gOffendingOption = -1;
char* gOptionArgument = nullptr;

constexpr int kEndOfOptions = -1;
constexpr int kOptionError = '?';

// One message line on standard error, flushed.
void _report(std::string_view prefix, std::string_view detail = {}) {
  std::cerr << prefix << detail << std::endl;
}

// Accepts only a dash and one letter, such as "-v"; "-", "--", "-:" and a grouped "-ab" all fail.
bool _isOptionWord(const char* word) {
  return word[0] == '-' && word[1] != '\0' && word[1] != ':' && word[1] != '-' && word[2] == '\0';
}

}  // namespace

int getOption(int argc, char* const argv[], const char* optionString) {
  if (gOptionIndex >= argc || gOptionIndex < 0) return kEndOfOptions;
  const char* word = argv[gOptionIndex];
  if (word == nullptr) return kEndOfOptions;
  if (!_isOptionWord(word)) {
    _report(texts::kInvalidOption, word);
    return kEndOfOptions;
  }
  // The byte's unsigned value, so that no letter can be mistaken for -1.
  const char letter = word[1];
  const int option = static_cast<unsigned char>(letter);
  const char* found = optionString == nullptr ? nullptr : std::strchr(optionString, letter);
  if (found == nullptr) {
    gOffendingOption = option;
    if (gErrorFlag != 0) _report(texts::kUnrecognizedOption, word);
    ++gOptionIndex;
    return kOptionError;
  }
  ++gOptionIndex;
  if (found[1] != ':') {
    gOptionArgument = nullptr;
    return option;
  }
  // The index already points past the option, so with "-o" last in argv it equals argc and no
  // argument word remains.
  if (gOptionIndex >= argc) {
    if (gErrorFlag != 0) {
      _report(texts::optionRequiresArgument(letter));
    }
    gOffendingOption = option;
    return kOptionError;
  }
  gOptionArgument = argv[gOptionIndex];
  ++gOptionIndex;
  return option;
}

char* getOptionArgument() { return gOptionArgument; }
int& getOptionError() { return gErrorFlag; }
int& getOptionIndex() { return gOptionIndex; }
int& getOptionalOption() { return gOffendingOption; }

}  // namespace qor::independent
