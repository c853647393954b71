#include "kit/bulletin/proper_name.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(ProperNameTest, CasesEveryRunOfLetters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"JOHN O'BRIEN-SMITH", "John O'Brien-Smith"},
      {"MCDONALD", "Mcdonald"},
      {"jane doe", "Jane Doe"},
      {"r2d2 unit", "R2D2 Unit"},                  // a digit ends a run
      {"J\x84RG M\x9aLLER", "J\x84Rg M\x9aLler"},  // letters above 127 stay and end a run
      {"", ""},
      {"  x  ", "  X  "},
      {"JOHN SMITH III", "John Smith III"},
      {"john smith ii", "John Smith II"},
      {"JOHN SMITH IV", "John Smith IV"},
      {"SMITH III", "Smith Iii"},          // only one blank
      {"JOHN SMITH VI", "John Smith Vi"},  // not a listed numeral
      {"JOHN SMITH-III", "John Smith-Iii"},
      {"JOHN  III", "John  III"},  // two blanks side by side still count
      {"A B C III X", "A B C Iii X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string name = c.in;
    ProperName(name);
    EXPECT_EQ(name, c.out);
  }
}

}  // namespace
}  // namespace vantrel
