/*
 * The platform in force is one shared pointer, made the native platform on first use unless
 * setPlatform filled it before. The base class supplies fallbacks for the started name, copy runs
 * and file texts.
 */
#include "runtime/platform.hpp"

#include "runtime/encoding.hpp"

namespace rt {

namespace {
std::shared_ptr<Platform>& current() {
    static std::shared_ptr<Platform> p;
    return p;
}
} // namespace

Platform& platform() {
    if (!current()) {
        current() = makeNativePlatform();
    }
    return *current();
}

void setPlatform(std::shared_ptr<Platform> p) {
    current() = std::move(p);
}

std::string Platform::startedName() {
    const std::string path = executablePath();
    // Both separators count: "C:\x\prog.exe" gives "prog.exe", and a path with neither is returned
    // whole.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CopyRun Platform::runCopy(const std::string& program, const std::string& parameters,
                          const std::string& /*caption*/) {
    return CopyRun{run(program, parameters, true), {}};
}

std::string Platform::textFromFile(std::string bytes) {
    return std::string(withoutByteOrderMark(bytes));
}

} // namespace rt
