/*
 * Sorts a source file against its destination counterpart: times judged equal under the TimeRules
 * fall through to size and then permission-bit checks, otherwise the later time decides Newer or
 * Older. wantsCopy then turns the class into a copy decision from the options, and classTag gives
 * the line tag.
 */
#include "classify.hpp"

#include "time_resolution.hpp"

namespace rc {

namespace {

constexpr std::int64_t second = 1000000000;

// With twoSeconds set, times 1.5 s apart count as equal even where destStep is 1.
bool timesEqual(std::int64_t a, std::int64_t b, const TimeRules& rules) {
    const auto within = [&](std::int64_t diff) {
        return diff < rules.destStep || (rules.twoSeconds && diff <= 2 * second);
    };
    const std::int64_t diff = a > b ? a - b : b - a;
    if (within(diff) || (rules.destStep == unknownStep && cutStep(a, b) != 0)) {
        return true;
    }
    // A gap near one hour is measured from 3600 s: 3601 s apart leaves 1 s, which is then tested
    // like any other gap.
    if (rules.wholeHour) {
        return within(diff > 3600 * second ? diff - 3600 * second : 3600 * second - diff);
    }
    return false;
}

} // namespace

FileClass classify(const FileFacts& source, const FileFacts& dest, const TimeRules& rules) {
    if (timesEqual(source.mtimeNs, dest.mtimeNs, rules)) {
        // Only size and mode are checked once the times match.
        if (source.size != dest.size) {
            return FileClass::Changed;
        }
        if (rules.compareMode && source.mode != dest.mode) {
            return FileClass::Tweaked;
        }
        return FileClass::Same;
    }
    return source.mtimeNs > dest.mtimeNs ? FileClass::Newer : FileClass::Older;
}

bool wantsCopy(FileClass cls, const Options& options) {
    switch (cls) {
    case FileClass::Lonely:
        return !options.excludeLonely;
    case FileClass::Same:
        return options.includeSame;
    case FileClass::Tweaked:
        // A file whose mode alone differs is also copied when same files are.
        return options.includeTweaked || options.includeSame;
    case FileClass::Changed:
        return !options.excludeChanged;
    case FileClass::Newer:
        return !options.excludeNewer;
    case FileClass::Older:
        return !options.excludeOlder;
    }
    return false;
}

const char* classTag(FileClass cls, bool copied) {
    switch (cls) {
    case FileClass::Lonely:
        return copied ? "New File" : "lonely";
    case FileClass::Same:
        return copied ? "Same" : "same";
    case FileClass::Tweaked:
        return copied ? "Tweaked" : "tweaked";
    case FileClass::Changed:
        return copied ? "Changed" : "changed";
    case FileClass::Newer:
        return copied ? "Newer" : "newer";
    case FileClass::Older:
        return copied ? "Older" : "older";
    }
    return "";
}

} // namespace rc
