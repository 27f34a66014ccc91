// A function of a library loaded at run time (dlopen), looked up by name.
#pragma once

#include <dlfcn.h>

namespace rt::posix {

// Sets `function` to the library's function of that name; false (and nullptr) when the
// library has none.
template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace rt::posix
