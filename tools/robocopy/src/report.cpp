/*
 * Builds all the text the program prints and sends it through Output, which holds one mutex for
 * each write to the console and log, so text from several copy threads is never mixed inside one
 * write. The header, entry-line, error-line and summary functions only return strings, and callers
 * pass them to a TextSink. Byte sizes go through scaled(), which divides by 1024 until the value
 * is below 1024 or has reached terabytes. Dates go through local(), so every time is shown in
 * local time. Columns are laid out by padLeft and padRight, which add spaces but never cut text
 * that is already too long.
 */
#include "report.hpp"

#include "utf16.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace rc {

namespace {

// Indexed by tm_wday and tm_mon; formatLongDate takes each index modulo the array size, so an
// out-of-range field cannot read past the end.
const char* const dayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char* const monthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

// The title block is framed by the 79-dash rule, and the end of the header and the summary by the
// 78-dash one.
const std::string wideRule(79, '-');
const std::string rule(78, '-');

// Right-aligns the text. Text as long as the width or longer is returned whole, so a long value
// pushes the later columns right instead of being cut.
std::string padLeft(std::string_view text, std::size_t width) {
    std::string out;
    if (text.size() < width) {
        out.assign(width - text.size(), ' ');
    }
    out += text;
    return out;
}

std::string padRight(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) {
        out.append(width - out.size(), ' ');
    }
    return out;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Divides once before the loop so it starts at k, then steps up while the value is still 1024 or
// more, stopping at t however large it gets. Example: 1,572,864 bytes is 1536.0 after the first
// division and 1.5 after one loop step, so it prints as "1.5 m" with one decimal.
std::string scaled(std::uint64_t bytes, const int decimals[4]) {
    static const char units[] = {'k', 'm', 'g', 't'};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return fixed(value, decimals[unit]) + " " + units[unit];
}

// localtime_r fills a tm owned by the caller, so copy threads calling at once do not share the
// static buffer that localtime uses.
std::tm local(std::time_t when) {
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

// Right-aligns the label in 9 columns. With set false it writes " - " instead of " : ", which the
// rejected header uses for fields that have no value.
std::string labelled(std::string_view label, std::string_view value, bool set = true) {
    return padLeft(label, 9) + (set ? " : " : " - ") + std::string(value) + "\n";
}

// Serialises strerror, whose returned buffer may be shared between threads.
std::mutex errorTextMutex;

} // namespace

// Only the log copy is converted to UTF-16LE, once per call and inside the lock; the console
// always gets the bytes as given, and console_ is null when a log was given without tee.
void Output::write(std::string_view text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (console_ != nullptr) {
        std::fwrite(text.data(), 1, text.size(), console_);
    }
    if (log_ != nullptr) {
        const std::string wide = wideLog_ ? toUtf16Le(text) : std::string();
        const std::string_view bytes = wideLog_ ? std::string_view(wide) : text;
        std::fwrite(bytes.data(), 1, bytes.size(), log_);
    }
}

void Output::flush() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (console_ != nullptr) {
        std::fflush(console_);
    }
    if (log_ != nullptr) {
        std::fflush(log_);
    }
}

std::string formatSize(std::uint64_t bytes, bool raw) {
    // Below 1 MiB the exact count is shown. At 1,048,576 bytes the scaled value is 1024.0 k, which
    // the loop turns into "1.0 m", so entry lines never show a k figure.
    if (raw || bytes < 1024 * 1024) {
        return std::to_string(bytes);
    }
    static const int decimals[] = {1, 1, 1, 1};
    return scaled(bytes, decimals);
}

std::string formatSummaryBytes(std::uint64_t bytes, bool raw) {
    // Scaling starts at 1 KiB here: 2048 gives "2.0 k", and 1,048,576 gives "1.00 m" from the
    // second entry of the decimals table.
    if (raw || bytes < 1024) {
        return std::to_string(bytes);
    }
    static const int decimals[] = {1, 2, 3, 3};
    return scaled(bytes, decimals);
}

std::string formatDuration(double seconds) {
    // Fractions are dropped and a negative value counts as zero: 3725.9 becomes 3725, shown as
    // 1:02:05. Hours do not wrap at 24.
    const auto total = static_cast<long long>(seconds < 0 ? 0 : seconds);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
    return buffer;
}

std::string formatLongDate(std::time_t when) {
    const std::tm t = local(when);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s, %d %s %d %02d:%02d:%02d", dayNames[t.tm_wday % 7],
                  t.tm_mday, monthNames[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return buffer;
}

std::string formatStamp(std::time_t when) {
    const std::tm t = local(when);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

static std::string title() {
    return "\n" + wideRule + "\n   ROBOCOPY     ::     Robust File Copy for Linux\n" + wideRule +
           "\n\n";
}

// A header field with several values: the later ones go on continuation
// lines that start with a tab and repeat the colon.
static std::string listBlock(std::string_view label, const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Example: the items a and b under "Files" give "    Files : a", then a tab, "    : b".
        out += i == 0 ? labelled(label, items[i]) : "\t    : " + items[i] + "\n";
    }
    return out;
}

std::string headerText(const Options& options, const std::string& source, const std::string& dest,
                       std::time_t started) {
    std::string out = title();
    out += labelled("Started", formatLongDate(started));
    out += labelled("Source", source);
    out += labelled("Dest", dest);
    out += "\n";
    // Each list is followed by a blank line.
    for (const auto& [label, items] :
         {std::pair{"Files", &options.includes}, std::pair{"Exc Files", &options.excludeFiles},
          std::pair{"Exc Dirs", &options.excludeDirs}}) {
        // The lists are held by pointer so they are not copied. An empty list writes neither its
        // label nor its blank line.
        if (!items->empty()) {
            out += listBlock(label, *items) + "\n";
        }
    }
    out += labelled("Options", options.echo());
    out += "\n" + rule + "\n\n";
    return out;
}

std::string rejectedHeaderText(std::time_t started) {
    // The options are echoed from a default-built object whose include list is emptied first, so
    // echo() sees no include patterns.
    Options defaults;
    defaults.includes.clear();
    std::string out = title();
    out += labelled("Started", formatLongDate(started));
    // Source and Dest take the " - " form because no path was accepted; Files keeps " : " with an
    // empty value.
    out += labelled("Source", "", false);
    out += labelled("Dest", "", false);
    out += "\n";
    out += labelled("Files", "");
    out += "\n";
    out += labelled("Options", defaults.echo());
    out += "\n" + rule + "\n\n";
    return out;
}

std::string usageText() {
    return "\n"
           "             Simple Usage :: ROBOCOPY source destination /MIR\n"
           "\n"
           "                   source :: Source folder (/path/to/folder/).\n"
           "              destination :: Destination folder (/path/to/folder/).\n"
           "                     /MIR :: Mirror a complete folder tree.\n"
           "\n"
           "    For more usage information run ROBOCOPY /?\n"
           "\n"
           "\n"
           "****  /MIR can DELETE files as well as copy them !\n";
}

std::string dirLine(std::string_view tag, long long count, std::string_view path) {
    // The tag and the right-aligned count share 20 columns: "New Dir" (7 characters) leaves 13 for
    // the count. A tag of 20 characters or more gets no padding before the count.
    const std::size_t width = tag.size() < 20 ? 20 - tag.size() : 1;
    return "\t" + std::string(tag) + padLeft(std::to_string(count), width) + "\t" +
           std::string(path) + "\n";
}

// Each branch fills 14 columns when the tag fits (2 + 12, left-padded to 14, or 4 + 10), so the
// names line up whatever the class.
static std::string classColumn(std::string_view tag) {
    if (!tag.empty() && tag[0] == '*') {
        return "  " + padRight(tag, 12); // an anomaly: "  *EXTRA File "
    }
    if (!tag.empty() && std::islower(static_cast<unsigned char>(tag[0]))) {
        return padLeft(tag, 14); // skipped, shown with /V: "          same"
    }
    return "    " + padRight(tag, 10); // acted on: "    New File  "
}

std::string fileLine(const Options& options, std::string_view tag, std::uint64_t size,
                     std::string_view name, std::time_t stamp) {
    std::string out = "\t";
    if (!options.noClass) {
        out += classColumn(tag);
    }
    // The two tabs are written even when /NC drops the tag column.
    out += "\t\t";
    if (!options.noSize) {
        out += padLeft(formatSize(size, options.rawBytes), 8);
    }
    if (options.timestamps) {
        // The space before the stamp is needed only when a size comes before it.
        out += (options.noSize ? "" : " ") + formatStamp(stamp);
    }
    out += "\t";
    out += name;
    out += "\n";
    return out;
}

unsigned errorNumber(int errnum) {
    switch (errnum) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 267;
    case EACCES:
    case EPERM:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOMEM:
        return 8;
    case EROFS:
        return 19;
    case EXDEV:
        return 17;
    case EBUSY:
    case ETXTBSY:
        return 32;
    case EINVAL:
        return 87;
    case ENOSPC:
    case EDQUOT:
        return 112;
    case ENOTEMPTY:
        return 145;
    case EEXIST:
        return 183;
    case ENAMETOOLONG:
        return 206;
    case EFBIG:
        return 223;
    case EISDIR:
        return 267;
    case EIO:
        return 1117;
    case ELOOP:
        return 1921;
    // Any errno not listed maps to 1, so the result is never zero.
    default:
        return 1;
    }
}

std::string errorText(int errnum) {
    const std::lock_guard<std::mutex> lock(errorTextMutex);
    return std::string(std::strerror(errnum)) + ".";
}

std::string errorLines(int errnum, std::string_view action, std::string_view path,
                       std::string_view text) {
    const unsigned number = errorNumber(errnum);
    char code[48];
    std::snprintf(code, sizeof code, "ERROR %u (0x%08X) ", number, number);
    // The time is taken when the line is built, not when the error happened. An empty text falls
    // back to the errno description.
    return formatStamp(std::time(nullptr)) + " " + code + std::string(action) + " " +
           std::string(path) + "\n" + (text.empty() ? errorText(errnum) : std::string(text)) + "\n";
}

std::string summaryText(const Summary& s, bool rawBytes, bool listOnly, std::time_t ended) {
    // Every row is a label right-aligned in 10 columns, then six cells each right-aligned in 10
    // columns, in the order of heads.
    const auto row = [](std::string_view label, const std::string cells[6]) {
        std::string out = padLeft(label, 10);
        for (int i = 0; i < 6; ++i) {
            out += padLeft(cells[i], 10);
        }
        return out + "\n";
    };
    const auto counts = [&](std::string_view label, const Tally& t) {
        const std::string cells[6] = {std::to_string(t.total),   std::to_string(t.copied),
                                      std::to_string(t.skipped), std::to_string(t.mismatch),
                                      std::to_string(t.failed),  std::to_string(t.extras)};
        return row(label, cells);
    };
    const Tally& b = s.bytes;
    const std::string bytes[6] = {
        formatSummaryBytes(b.total, rawBytes),   formatSummaryBytes(b.copied, rawBytes),
        formatSummaryBytes(b.skipped, rawBytes), formatSummaryBytes(b.mismatch, rawBytes),
        formatSummaryBytes(b.failed, rawBytes),  formatSummaryBytes(b.extras, rawBytes)};
    // Skipped and Mismatch have no time, so their cells are empty strings that are still padded to
    // width.
    const std::string times[6] = {
        formatDuration(s.totalSeconds),  formatDuration(s.copySeconds), "", "",
        formatDuration(s.failedSeconds), formatDuration(s.extraSeconds)};
    const std::string heads[6] = {"Total", "Copied", "Skipped", "Mismatch", "FAILED", "Extras"};

    std::string out = "\n" + rule + "\n\n";
    out += row("", heads);
    out += counts("Dirs :", s.dirs);
    out += counts("Files :", s.files);
    out += row("Bytes :", bytes);
    out += row("Times :", times);

    // Uses the copy time when it is more than a millisecond, otherwise the whole run's time.
    // Example: 10 MiB copied in 5 s gives 2097152 Bytes/sec and 120.000 MegaBytes/min.
    const double seconds = s.copySeconds > 0.001 ? s.copySeconds : s.totalSeconds;
    // Leaves out the speed lines for a listing-only run or when nothing was copied, and never
    // divides by zero.
    if (b.copied > 0 && seconds > 0.0 && !listOnly) {
        const double perSecond = static_cast<double>(b.copied) / seconds;
        char line[128];
        std::snprintf(line, sizeof line, "\n\n   Speed :%20.0f Bytes/sec.\n", perSecond);
        out += line;
        std::snprintf(line, sizeof line, "   Speed :%20.3f MegaBytes/min.\n",
                      perSecond * 60.0 / (1024.0 * 1024.0));
        out += line;
    }
    out += "   Ended : " + formatLongDate(ended) + "\n";
    out += "\n";
    return out;
}

} // namespace rc
