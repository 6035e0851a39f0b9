// Readable names for value-parameterised tests, in the test's name and in
// what GoogleTest prints of the parameter: the case's own `name`, with signs
// spelled out and anything else but letters and digits turned into '_'
// ("low +1.5%" -> "low_plus1_5pc").
//
// Use: INSTANTIATE_TEST_SUITE_P(Table, Suite, Values(...), CaseName());
// and, beside the case type, DORUZUDO_PRINTS_CASE_NAME(CaseType).
//
// Header-only, no Qt: the pure modules' tests use it too.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace doruzudo {

inline std::string readableCaseName(std::string text) {
  std::string name;
  for (const char ch : text) {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      name += ch;
    } else if (ch == '+') {
      name += "plus";
    } else if (ch == '-') {
      name += "minus";
    } else if (ch == '%') {
      name += "pc";
    } else {
      name += '_';
    }
  }
  return name.empty() ? std::string("unnamed") : name;
}

struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return readableCaseName(info.param.name);
  }
};

}  // namespace doruzudo

// GoogleTest prints a parameter of this type by its name (not its bytes).
#define DORUZUDO_PRINTS_CASE_NAME(Type)                                   \
  [[maybe_unused]] inline void PrintTo(const Type& c, std::ostream* os) { \
    *os << c.name;                                                        \
  }
