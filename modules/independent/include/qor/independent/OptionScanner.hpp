#pragma once

#include "qor/independent/Export.hpp"

// A strict single-letter command-line option scanner. Every word after the
// program name must be "-" plus one letter, or the argument of the option
// before it. The scanner's state (error flag, option index, offending option,
// current argument) is process-wide and unguarded: use it from one thread,
// during start-up. A second scan needs the option index set back to 1.
namespace qor::independent {

// Scans words[getOptionIndex()] and advances the index. The option string
// lists the accepted letters; a letter followed by ":" takes the next word as
// its argument, whatever it holds. Returns the option letter (the unsigned
// byte value), 63 ("?") for a letter not in the option string or a missing
// argument (the offending option is then set to the letter), or -1 at the end
// of the words or at the first word that is no option; such a word is reported
// on standard error as "Invalid option: <word>" and the index stays on it.
// When the error flag is not 0, "Unrecognized option: <word>" and
// "Option requires an argument. (-<letter>)" are written to standard error.
QOR_INDEPENDENT_API int getOption(int argc, char* const argv[], const char* optionString);

// The argument of the option returned last; null when it takes none. Left
// unchanged by error returns and by the end of the scan.
QOR_INDEPENDENT_API char* getOptionArgument();

// The error flag, initially 1; set it to 0 to silence the unrecognized-option
// and missing-argument messages.
QOR_INDEPENDENT_API int& getOptionError();

// The index of the next word to scan, initially 1.
QOR_INDEPENDENT_API int& getOptionIndex();

// The letter of the last unrecognized option or option without its argument,
// initially -1.
QOR_INDEPENDENT_API int& getOptionalOption();

}  // namespace qor::independent
