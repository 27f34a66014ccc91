/*
 * Turns the command-line words into an Options value, and echoes that value back as header text.
 * parse reads the words once, left to right. A word not shaped like an option fills the source,
 * then the destination, then the pattern list chosen by the last list word. An option word is
 * upper-cased and split at its first colon, then looked up in optionWords by findOption and
 * carried out by apply according to its Kind. The first bad word stops parsing with its 1-based
 * position, and Options::echo rebuilds the options from the fields in one fixed order.
 */
#include "options.hpp"

#include "paths.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace rc {

namespace {

// Upper-cases byte by byte, going through unsigned char so that bytes above 127 are not passed to
// toupper as negative values.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Accepts only plain decimal digits: a sign, a space, trailing text or a value too large for 64
// bits all give nullopt. For example "12x" stops at 'x', so the end check rejects it.
std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A date value of /MAXAGE and friends: below 1900 a number of days, else YYYYMMDD.
bool validAge(std::uint64_t n) {
    if (n < 1900) {
        return true;
    }
    // For example 20240315 splits into month 3 and day 15; the day is checked only against 1 to
    // 31. A number from 1900 to 19000100 is neither a day count nor a valid date, so 5000 is
    // rejected.
    const std::uint64_t month = n / 100 % 100;
    const std::uint64_t day = n % 100;
    return n >= 19000101 && n <= 99991231 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Every letter must appear in "allowed", in either case. The result starts with all five flags
// off, so only the letters given are switched on, and repeated letters do no harm: "dat" turns on
// data, attributes and times only.
std::optional<CopyFlags> copyFlags(std::string_view text, std::string_view allowed) {
    if (text.empty()) {
        return std::nullopt;
    }
    CopyFlags flags{false, false, false, false, false};
    for (const char raw : text) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
        if (allowed.find(c) == std::string_view::npos) {
            return std::nullopt;
        }
        switch (c) {
        case 'D':
            flags.data = true;
            break;
        case 'A':
            flags.attributes = true;
            break;
        case 'T':
            flags.times = true;
            break;
        case 'S':
            flags.security = true;
            break;
        case 'O':
            flags.owner = true;
            break;
        default:
            break; // U, X, E: nothing to carry over here
        }
    }
    return flags;
}

// Chooses the list that receives bare words after the source and destination; any option word
// resets it to Includes.
enum class ListMode { Includes, ExcludeFiles, ExcludeDirs };

// An option word's value: "present" tells "/R" from "/R:".
struct Value {
    bool present = false;
    std::string text;
};

// How an option word is read. Every kind but Value and Sets takes no value.
enum class Kind {
    Flag,         // sets a bool member
    Number,       // /X:n into an optional number member
    Age,          // /X:n, n days (< 1900) or a date YYYYMMDD
    List,         // the following words belong to a list
    Sets,         // a function reads the value (if any) and sets what it implies
    Ignored,      // accepted, changes nothing here, shown in the header
    IgnoredValue, // the same with a value
    Refused,      // known but not supported: an invalid parameter
};

using Setter = bool (*)(Options&, const Value&);

// Only the member that matches "kind" is read: flag for Flag, number for Number and Age, set for
// Sets, list for List.
struct OptionWord {
    std::string_view name; // upper case, without "/" and ":"
    Kind kind;
    bool Options::*flag = nullptr;
    std::optional<std::uint64_t> Options::*number = nullptr;
    Setter set = nullptr;
    ListMode list = ListMode::Includes;
};

// The helpers fill the aggregate in order, so every field after the ones given keeps its default
// null or Includes.
constexpr OptionWord flag(std::string_view name, bool Options::*member) {
    return {name, Kind::Flag, member};
}
constexpr OptionWord number(std::string_view name, std::optional<std::uint64_t> Options::*member) {
    return {name, Kind::Number, nullptr, member};
}
constexpr OptionWord age(std::string_view name, std::optional<std::uint64_t> Options::*member) {
    return {name, Kind::Age, nullptr, member};
}
constexpr OptionWord sets(std::string_view name, Setter set) {
    return {name, Kind::Sets, nullptr, nullptr, set};
}
constexpr OptionWord list(std::string_view name, ListMode mode) {
    return {name, Kind::List, nullptr, nullptr, nullptr, mode};
}
constexpr OptionWord ignored(std::string_view name) {
    return {name, Kind::Ignored};
}
constexpr OptionWord ignoredValue(std::string_view name) {
    return {name, Kind::IgnoredValue};
}
constexpr OptionWord refused(std::string_view name) {
    return {name, Kind::Refused};
}

// A number from 1 to "most" into "target"; "fallback" when no value is given
// (0: a value is required).
bool bounded(const Value& v, std::uint64_t most, unsigned& target, unsigned fallback = 0) {
    // With no value the fallback is used only when it is non-zero: /MT gives 8 threads, but a bare
    // /LEV is invalid. /MT:200 exceeds 128 and /LEV:0 is below 1, so both are rejected.
    if (!v.present && fallback != 0) {
        target = fallback;
        return true;
    }
    const auto n = v.present ? number(v.text) : std::nullopt;
    if (!n || *n < 1 || *n > most) {
        return false;
    }
    target = static_cast<unsigned>(*n);
    return true;
}

// A bare /COPY or an unknown letter leaves the target as it was and reports failure.
bool setCopy(CopyFlags& target, const Value& v, std::string_view allowed) {
    const auto flags = v.present ? copyFlags(v.text, allowed) : std::nullopt;
    if (flags) {
        target = *flags;
    }
    return flags.has_value();
}

// Zero is allowed (/R:0), and the upper bound keeps the cast to unsigned exact.
bool setCount(unsigned& target, const Value& v) {
    const auto n = v.present ? number(v.text) : std::nullopt;
    if (!n || *n > 1000000000) {
        return false;
    }
    target = static_cast<unsigned>(*n);
    return true;
}

// The fields are written even when no file name is given, but that false result makes parse reject
// the word anyway. The name gets the same backslash conversion as the paths.
bool setLog(Options& o, const Value& v, bool append, bool wide) {
    o.logFile = toSlashes(v.text);
    o.logAppend = append;
    o.unicodeLog = wide;
    return v.present && !v.text.empty();
}

// Every option word the program knows; adding or auditing one is one line.
const OptionWord optionWords[] = {
    // Which folders and files take part.
    flag("S", &Options::subdirs),
    sets("E",
         [](Options& o, const Value& v) { return !v.present && (o.subdirs = o.emptyDirs = true); }),
    sets("LEV", [](Options& o, const Value& v) { return bounded(v, 1000000, o.levels); }),
    list("XF", ListMode::ExcludeFiles),
    list("XD", ListMode::ExcludeDirs),
    list("IF", ListMode::Includes),
    flag("XO", &Options::excludeOlder),
    flag("XN", &Options::excludeNewer),
    flag("XC", &Options::excludeChanged),
    flag("XX", &Options::excludeExtra),
    flag("XL", &Options::excludeLonely),
    flag("IS", &Options::includeSame),
    flag("IT", &Options::includeTweaked),
    age("MAXAGE", &Options::maxAge),
    age("MINAGE", &Options::minAge),
    age("MAXLAD", &Options::maxLastAccess),
    age("MINLAD", &Options::minLastAccess),
    number("MAX", &Options::maxSize),
    number("MIN", &Options::minSize),
    flag("FFT", &Options::fatTimes),
    flag("DST", &Options::daylightSaving),
    sets("XJ",
         [](Options& o, const Value& v) {
             // && short-circuits: with a value nothing is set and the word is invalid; otherwise
             // the chained assignment yields true. So /XJ sets both link flags and /XJ:1 is
             // rejected.
             return !v.present && (o.skipLinkedDirs = o.skipLinkedFiles = true);
         }),
    flag("XJD", &Options::skipLinkedDirs),
    flag("XJF", &Options::skipLinkedFiles),
    // What is done with them.
    flag("PURGE", &Options::purge),
    sets("MIR",
         [](Options& o, const Value& v) {
             // /MIR switches all four on, and no later word in this table switches any of them
             // off.
             return !v.present && (o.mirror = o.purge = o.subdirs = o.emptyDirs = true);
         }),
    flag("MOV", &Options::moveFiles),
    sets("MOVE", [](Options& o,
                    const Value& v) { return !v.present && (o.moveFiles = o.moveDirs = true); }),
    flag("L", &Options::listOnly),
    flag("SL", &Options::copyLinks),
    sets("MT", [](Options& o, const Value& v) { return bounded(v, 128, o.threads, 8); }),
    sets("R", [](Options& o, const Value& v) { return setCount(o.retries, v); }),
    sets("W", [](Options& o, const Value& v) { return setCount(o.waitSeconds, v); }),
    sets("COPY", [](Options& o, const Value& v) { return setCopy(o.copy, v, "DATSOUX"); }),
    sets("DCOPY", [](Options& o, const Value& v) { return setCopy(o.dirCopy, v, "DATEX"); }),
    sets("NODCOPY",
         [](Options& o, const Value& v) {
             // The comma operator assigns the flags and then yields true for the && chain.
             return !v.present && (o.dirCopy = CopyFlags{false, false, false, false, false}, true);
         }),
    sets("SEC",
         [](Options& o, const Value& v) {
             // Data, attributes, times and security, so the echo shows /COPY:DATS.
             return !v.present && (o.copy = CopyFlags{true, true, true, true, false}, true);
         }),
    sets("COPYALL",
         [](Options& o, const Value& v) {
             return !v.present && (o.copy = CopyFlags{true, true, true, true, true}, true);
         }),
    sets("NOCOPY",
         [](Options& o, const Value& v) {
             return !v.present && (o.copy = CopyFlags{false, false, false, false, false}, true);
         }),
    // Holes are always kept and files always written whole; both values say so.
    sets("SPARSE",
         [](Options& o, const Value& v) {
             // The value is compared upper-cased, so /SPARSE:y is accepted and recorded as
             // "/SPARSE:Y". A bare /SPARSE has no value and is invalid.
             const std::string value = upper(v.text);
             return v.present && (value == "Y" || value == "N") &&
                    (o.ignored.push_back("/SPARSE:" + value), true);
         }),
    // What is shown, and where.
    flag("NP", &Options::noProgress),
    flag("NFL", &Options::noFileList),
    flag("NDL", &Options::noDirList),
    flag("NJH", &Options::noHeader),
    flag("NJS", &Options::noSummary),
    flag("NS", &Options::noSize),
    flag("NC", &Options::noClass),
    flag("V", &Options::verbose),
    flag("X", &Options::reportAllExtras),
    flag("TS", &Options::timestamps),
    flag("FP", &Options::fullPaths),
    flag("BYTES", &Options::rawBytes),
    flag("TEE", &Options::tee),
    sets("LOG", [](Options& o, const Value& v) { return setLog(o, v, false, false); }),
    sets("LOG+", [](Options& o, const Value& v) { return setLog(o, v, true, false); }),
    sets("UNILOG", [](Options& o, const Value& v) { return setLog(o, v, false, true); }),
    sets("UNILOG+", [](Options& o, const Value& v) { return setLog(o, v, true, true); }),
    flag("?", &Options::help),
    // Job files are not supported.
    refused("JOB"),
    refused("SAVE"),
    refused("QUIT"),
    // Accepted for compatibility; nothing to do on this system.
    ignored("Z"),
    ignored("B"),
    ignored("ZB"),
    ignored("J"),
    ignored("256"),
    ignored("REG"),
    ignored("TBD"),
    ignored("SECFIX"),
    ignored("TIMFIX"),
    ignored("A"),
    ignored("M"),
    ignored("PF"),
    ignored("EFSRAW"),
    ignored("CREATE"),
    ignored("FAT"),
    ignored("NOSD"),
    ignored("NODD"),
    ignored("UNICODE"),
    ignored("ETA"),
    ignored("NOOFFLOAD"),
    ignored("COMPRESS"),
    ignored("NOCLONE"),
    ignored("IM"),
    ignored("LFSM"),
    ignored("SJ"),
    ignoredValue("IA"),
    ignoredValue("XA"),
    ignoredValue("A+"),
    ignoredValue("A-"),
    ignoredValue("MON"),
    ignoredValue("MOT"),
    ignoredValue("RH"),
    ignoredValue("IPG"),
    ignoredValue("IORATE"),
    ignoredValue("IOMAXSIZE"),
    ignoredValue("LFSM"),
    ignoredValue("THRESHOLD"),
};

// The table entry for a word: an entry with the matching kind of value where
// a name has both (/LFSM and /LFSM:n).
const OptionWord* findOption(std::string_view name, bool hasValue) {
    // Scans the whole table and keeps the first entry with the name, unless a later one expects a
    // value exactly when one was given. /LFSM keeps the Ignored entry, while /LFSM:5 moves on to
    // the IgnoredValue one. A name with a single entry returns it whatever hasValue is, and apply
    // then rejects the wrong shape.
    const OptionWord* found = nullptr;
    for (const OptionWord& word : optionWords) {
        if (word.name != name) {
            continue;
        }
        const bool wantsValue = word.kind == Kind::IgnoredValue;
        if (found == nullptr || wantsValue == hasValue) {
            found = &word;
        }
    }
    return found;
}

// Applies one option word; false when its value is missing, extra or malformed.
bool apply(const OptionWord& word, Options& o, const Value& v, ListMode& mode) {
    // Each case returns whether the word had the right shape; parse treats false as an invalid
    // parameter.
    switch (word.kind) {
    case Kind::Flag:
        // A flag given a value is rejected and left unset; otherwise the bool assignment yields
        // true.
        return !v.present && (o.*word.flag = true);
    case Kind::Number:
    case Kind::Age: {
        // A missing or empty value gives nullopt from number, so "/MAX" and "/MAX:" are both
        // rejected. A repeated word overwrites the earlier value.
        const auto n = v.present ? number(v.text) : std::nullopt;
        if (!n || (word.kind == Kind::Age && !validAge(*n))) {
            return false;
        }
        o.*word.number = n;
        return true;
    }
    case Kind::List:
        // The list word itself takes no value: /XF:a is invalid. The names come as the bare words
        // that follow.
        mode = word.list;
        return !v.present;
    case Kind::Sets:
        return word.set(o, v);
    case Kind::Ignored:
        // The word is recorded before the shape check; a word with a value is still rejected.
        o.ignored.push_back("/" + std::string(word.name));
        return !v.present;
    case Kind::IgnoredValue:
        o.ignored.push_back("/" + std::string(word.name) + ":" + v.text);
        // The value is kept as given, so "/IA:rh" is shown as "/IA:rh".
        return v.present && !v.text.empty();
    case Kind::Refused:
        return false;
    }
    return false;
}
} // namespace

// The letters always come out in the order DATSO. With every flag off the result is empty, which
// echo prints as /NOCOPY or /NODCOPY.
std::string CopyFlags::text() const {
    std::string out;
    if (data) {
        out += 'D';
    }
    if (attributes) {
        out += 'A';
    }
    if (times) {
        out += 'T';
    }
    if (security) {
        out += 'S';
    }
    if (owner) {
        out += 'O';
    }
    return out;
}

bool looksLikeOption(const std::string& word) {
    if (word.size() < 2 || word[0] != '/') {
        return false;
    }
    // With no colon, find gives npos and npos - 1 wraps to the largest size, so substr takes the
    // rest of the word. "/R:C:\x" gives "R" and counts as an option; "/home/x" and "/tmp/" contain
    // '/' and count as paths.
    const std::string_view name = std::string_view(word).substr(1, word.find(':') - 1);
    return name.find_first_of("/\\") == std::string_view::npos;
}

std::string ParseError::message() const {
    switch (kind) {
    case NoSource:
        return "ERROR : No Source Directory Specified.";
    case NoDestination:
        return "ERROR : No Destination Directory Specified.";
    case InvalidParameter:
        break;
    }
    // InvalidParameter breaks out to the shared format, for example: Invalid Parameter #3 :
    // "/FOO".
    return "ERROR : Invalid Parameter #" + std::to_string(index) + " : \"" + word + "\"";
}

ParseResult parse(const std::vector<std::string>& words) {
    ParseResult result;
    Options& o = result.options;
    ListMode mode = ListMode::Includes;
    // Counts bare words taken so far as source (0) and destination (1).
    int positional = 0;

    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const auto fail = [&] {
            // i is 0-based, so the first word is #1. The result returned keeps whatever options
            // were set before the bad word.
            result.error = ParseError{ParseError::InvalidParameter, static_cast<int>(i) + 1, word};
            return result;
        };

        if (!looksLikeOption(word)) {
            if (word.empty()) {
                return fail();
            }
            const std::string path = toSlashes(word);
            if (positional == 0 || positional == 1) {
                // The source and destination may not hold wildcards. The check uses the word as
                // given; the converted path is what is stored.
                if (word.find_first_of("*?") != std::string::npos) {
                    return fail();
                }
                (positional == 0 ? o.source : o.destination) = path;
                ++positional;
                continue;
            }
            switch (mode) {
            case ListMode::Includes:
                // After backslash conversion, "a\b.txt" contains '/' and is rejected as an include
                // pattern.
                if (path.find('/') != std::string::npos) {
                    return fail(); // a name pattern holds no folder part
                }
                o.includes.push_back(path);
                break;
            case ListMode::ExcludeFiles:
                o.excludeFiles.push_back(path);
                break;
            case ListMode::ExcludeDirs:
                o.excludeDirs.push_back(path);
                break;
            }
            continue;
        }

        const std::size_t colon = word.find(':');
        // The name is the text after the '/' up to the first colon. When there is no colon, the
        // same npos wrap takes the rest of the word.
        const std::string name = upper(std::string_view(word).substr(1, colon - 1));
        Value value;
        value.present = colon != std::string::npos;
        // Keeps its case and every later colon: "/LOG:C:\x" has the value "C:\x".
        value.text = value.present ? word.substr(colon + 1) : std::string();
        // Any option word ends the current list. A list word sets it again inside apply.
        mode = ListMode::Includes;
        const OptionWord* known = findOption(name, value.present);
        if (known == nullptr || !apply(*known, o, value, mode)) {
            return fail();
        }
    }

    // With /? present, missing paths are not reported and no default pattern is added.
    if (o.help) {
        return result;
    }
    // The error is recorded on a result that keeps the parsed options.
    if (positional == 0) {
        result.error = ParseError{ParseError::NoSource, 0, {}};
    } else if (positional == 1) {
        result.error = ParseError{ParseError::NoDestination, 0, {}};
    }
    if (o.includes.empty()) {
        // Added only when no pattern was given, so the echo then starts with "*.*".
        o.includes.push_back("*.*");
    }
    return result;
}

// Rebuilds the options in a fixed order, whatever order they were given in: patterns, display and
// selection flags, copy flags, then values, /R, /W and ignored words.
std::string Options::echo() const {
    std::string out;
    const auto add = [&out](const std::string& word) {
        if (!out.empty()) {
            out += ' ';
        }
        out += word;
    };
    for (const auto& pattern : includes) {
        add(pattern);
    }
    const std::pair<bool, const char*> leading[] = {
        {verbose, "/V"},      {reportAllExtras, "/X"}, {timestamps, "/TS"}, {fullPaths, "/FP"},
        {rawBytes, "/BYTES"}, {listOnly, "/L"},        {noSize, "/NS"},     {noClass, "/NC"},
        {noFileList, "/NFL"}, {noDirList, "/NDL"},     {noProgress, "/NP"}, {tee, "/TEE"},
        {subdirs, "/S"},      {emptyDirs, "/E"}};
    for (const auto& [on, word] : leading) {
        if (on) {
            add(word);
        }
    }
    // Zero means no /LEV was given, so nothing is shown.
    if (levels != 0) {
        add("/LEV:" + std::to_string(levels));
    }
    // Always shown; the defaults give "/DCOPY:DA" and "/COPY:DAT".
    add(dirCopy.text().empty() ? std::string("/NODCOPY") : "/DCOPY:" + dirCopy.text());
    add(copy.text().empty() ? std::string("/NOCOPY") : "/COPY:" + copy.text());
    if (moveFiles) {
        add(moveDirs ? "/MOVE" : "/MOV");
    }
    // Both link flags together print as /XJ and one alone as /XJD or /XJF, so /XJD /XJF echoes as
    // /XJ.
    const std::pair<bool, const char*> middle[] = {{copyLinks, "/SL"},
                                                   {purge, "/PURGE"},
                                                   {mirror, "/MIR"},
                                                   {includeSame, "/IS"},
                                                   {includeTweaked, "/IT"},
                                                   {excludeChanged, "/XC"},
                                                   {excludeNewer, "/XN"},
                                                   {excludeOlder, "/XO"},
                                                   {excludeExtra, "/XX"},
                                                   {excludeLonely, "/XL"},
                                                   {fatTimes, "/FFT"},
                                                   {daylightSaving, "/DST"},
                                                   {skipLinkedDirs && skipLinkedFiles, "/XJ"},
                                                   {skipLinkedDirs && !skipLinkedFiles, "/XJD"},
                                                   {skipLinkedFiles && !skipLinkedDirs, "/XJF"}};
    for (const auto& [on, word] : middle) {
        if (on) {
            add(word);
        }
    }
    // The numbers are printed raw as given, so /MAXAGE:7 and /MAXAGE:20240101 both come back
    // unchanged.
    const std::pair<const std::optional<std::uint64_t>&, const char*> values[] = {
        {maxSize, "/MAX:"},   {minSize, "/MIN:"},          {maxAge, "/MAXAGE:"},
        {minAge, "/MINAGE:"}, {maxLastAccess, "/MAXLAD:"}, {minLastAccess, "/MINLAD:"}};
    for (const auto& [value, word] : values) {
        if (value) {
            add(word + std::to_string(*value));
        }
    }
    // Zero means /MT was absent and is not shown.
    if (threads != 0) {
        add("/MT:" + std::to_string(threads));
    }
    // Always shown, with their defaults of 1 when not given.
    add("/R:" + std::to_string(retries));
    add("/W:" + std::to_string(waitSeconds));
    // Ignored words come last, in the order they were given.
    for (const auto& word : ignored) {
        add(word);
    }
    return out;
}

} // namespace rc
