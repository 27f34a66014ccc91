/*
 * Turns a running copy's state into display text. CopyRate keeps timed samples of a cumulative
 * byte count and derives a speed from the oldest and newest one it keeps; that speed is passed,
 * together with a CopyProgress and the seconds run, to progressLines. progressLines builds the
 * German window lines, using bytesText and durationText for every size and time it shows.
 */
#include "runtime/copy_progress_text.hpp"

#include <cmath>
#include <cstdio>

namespace rt {

namespace {

// Samples older than this leave the speed: it follows a change within seconds.
constexpr double rateWindow = 8.0;

} // namespace

void CopyRate::sample(double seconds, std::uint64_t bytes) {
    samples_.emplace_back(seconds, bytes);
    // At least two samples always stay, even old ones; otherwise, samples more than 8 seconds
    // older than the newest go. Example: with samples at 0, 5 and 10 s, the 0 s sample goes (0 <
    // 2) and the 5 s one stays. Times are taken to rise.
    while (samples_.size() > 2 && samples_.front().first < seconds - rateWindow) {
        samples_.pop_front();
    }
}

double CopyRate::bytesPerSecond() const {
    if (samples_.size() < 2) {
        return 0;
    }
    const auto& [firstTime, firstBytes] = samples_.front();
    const auto& [lastTime, lastBytes] = samples_.back();
    // A span under a second, or a count that did not grow, gives no speed; this check also keeps
    // the unsigned subtraction below from wrapping.
    if (lastTime - firstTime < 1.0 || lastBytes <= firstBytes) {
        return 0;
    }
    return static_cast<double>(lastBytes - firstBytes) / (lastTime - firstTime);
}

std::string bytesText(double bytes) {
    if (bytes < 1024) {
        // Whole bytes below one KB; a negative value shows as 0.
        return std::to_string(static_cast<long long>(bytes < 0 ? 0 : bytes)) + " Bytes";
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    int unit = 0;
    bytes /= 1024;
    // TB is the largest unit, so larger sizes stay in TB, e.g. "2048,0 TB".
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", bytes, units[unit]);
    std::string text = buffer;
    // Turns the separator that "%.1f" wrote into the decimal comma.
    text[text.find('.')] = ',';
    return text;
}

std::string durationText(double seconds) {
    // Rounds to whole seconds first: 59.6 s becomes 60 and shows as "1:00".
    const auto total = static_cast<long long>(seconds < 0 ? 0 : std::llround(seconds));
    char buffer[48];
    if (total >= 3600) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", total / 60, total % 60);
    }
    return buffer;
}

ProgressLines progressLines(const CopyProgress& p, double seconds, double bytesPerSecond) {
    ProgressLines lines;
    lines.file = "Datei: " + (p.file.empty() ? std::string("–") : p.file);
    lines.folder = "Ordner: " + (p.folder.empty() ? std::string("–") : p.folder);
    // The singular is used only for exactly one file; the bytes include the share of the file
    // being copied.
    lines.counts = std::to_string(p.filesDone) +
                   (p.filesDone == 1 ? " Datei kopiert, " : " Dateien kopiert, ") +
                   bytesText(static_cast<double>(p.bytesCopied()));
    if (p.errors > 0) {
        lines.counts += ", " + std::to_string(p.errors) + " Fehler";
    }
    lines.rate = "Laufzeit " + durationText(seconds);
    if (bytesPerSecond > 0) {
        lines.rate += " – " + bytesText(bytesPerSecond) + "/s";
        if (p.filePercent >= 0 && p.fileSize > 0) {
            // The current file's bytes left follow from its percentage. Example: 100 MB at 40 % at
            // 10 MB/s leaves 60 MB, about "0:06".
            const double left = static_cast<double>(p.fileSize) * (100 - p.filePercent) / 100;
            lines.rate += " – diese Datei noch etwa " + durationText(left / bytesPerSecond);
        }
    }
    if (p.filePercent >= 0) {
        lines.fraction = p.filePercent / 100;
        // The percentage is cut, not rounded: 45.5 shows "45 %".
        lines.barText = std::to_string(static_cast<int>(p.filePercent)) + " %";
    }
    return lines;
}

} // namespace rt
