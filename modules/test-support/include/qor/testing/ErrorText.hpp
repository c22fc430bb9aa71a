#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qor::testing {

// The text of the standard exception `call` throws; "(nothing thrown)" when
// it returns. For tables of cases whose expected result is an error text.
inline std::string errorText(std::function<void()> const& call) {
  try {
    call();
  } catch (std::exception const& error) {
    return error.what();
  }
  return "(nothing thrown)";
}

}  // namespace qor::testing
