/*
 * File opening, reading and closing pass straight to the current platform. FOPEN and FREAD record
 * the operating system's code for their outcome in one shared variable, which FERROR reports.
 * FCLOSE, FEXISTS and FISLINK leave that variable as it was.
 */
#include "runtime/files.hpp"

#include "runtime/platform.hpp"
#include "runtime/procedure_stack.hpp"
#include "runtime/text.hpp"

#include <algorithm>

namespace rt {

namespace {
int lastError = 0;
} // namespace

int FOPEN(std::string_view name, int mode, Loc loc) {
    trace(loc);
    const auto result = platform().openRead(std::string(name), mode);
    lastError = result.handle < 0 ? result.osCode : 0;
    return result.handle;
}

int FREAD(int handle, std::string& buffer, int count, Loc loc) {
    trace(loc);
    // The count is held to 0 through the buffer's size: a buffer of 100 bytes asked for 500 reads
    // at most 100, and a negative count reads nothing and returns 0.
    count = std::clamp(count, 0, static_cast<int>(buffer.size()));
    long total = 0;
    // Read until the count is reached or the file ends, as one read may return less.
    while (total < count) {
        int osCode = 0;
        const long got = platform().read(handle, buffer.data() + total, count - total, &osCode);
        // On a failed read, the bytes already read stay counted and are returned, with the
        // failure's code kept for FERROR.
        if (got < 0) {
            lastError = osCode;
            return static_cast<int>(total);
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    lastError = 0;
    return static_cast<int>(total);
}

bool FCLOSE(int handle, Loc loc) {
    trace(loc);
    return platform().close(handle);
}

int FERROR() {
    return lastError;
}

bool FEXISTS(std::string_view name, std::string_view attribute, Loc loc) {
    trace(loc);
    if (AT("D", attribute) > 0 || AT("d", attribute) > 0) {
        return platform().folderExists(std::string(name));
    }
    return platform().fileExists(std::string(name));
}

bool FISLINK(std::string_view name, Loc loc) {
    trace(loc);
    return platform().isLink(std::string(name));
}

} // namespace rt
