/*
 * Entry points for starting programs: each records the caller's location with trace, turns its
 * views into strings and hands the call to the shared platform object.
 */
#include "runtime/shell.hpp"

#include "runtime/platform.hpp"
#include "runtime/procedure_stack.hpp"

#include <string>

namespace rt {

int RUNSHELL(std::string_view parameters, std::string_view program, bool async, Loc loc) {
    trace(loc);
    // The platform's last argument means "wait", so async is negated.
    return platform().run(std::string(program), std::string(parameters), !async);
}

CopyRun RUNCOPY(std::string_view parameters, std::string_view program, std::string_view caption,
                Loc loc) {
    trace(loc);
    return platform().runCopy(std::string(program), std::string(parameters), std::string(caption));
}

} // namespace rt
