#pragma once

// The readable C++ name of a type from its mangled `typeid(...).name()`, as the
// toolkit's descriptions print it; the mangled name itself where demangling fails.
// Thread-safe.

#include <cxxabi.h>

#include <cstdlib>
#include <string>

namespace detail {

inline std::string demangledName(const char* mangled) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = (status == 0 && name) ? name : mangled;
    std::free(name);
    return result;
}

} // namespace detail
