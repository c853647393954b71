#pragma once
// Caller names as the top-ten list keeps them: printable and proper-cased.

#include <string>

namespace vantrel {

// In every run of ASCII letters the first becomes upper case and the rest
// lower case; every other byte ends a run and stays. A name that holds two
// blanks or more and ends in " Ii", " Iii" or " Iv" gets its last word
// upper-cased.
void ProperName(std::string& name);

// The name with control characters (0-31, 127) dropped, so that it cannot
// break the score file's lines or send escape sequences to a bulletin's readers.
std::string PrintableName(const std::string& name);

}  // namespace vantrel
