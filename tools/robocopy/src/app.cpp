#include "app.hpp"

#include "job.hpp"
#include "mount_table.hpp"
#include "options.hpp"
#include "paths.hpp"
#include "report.hpp"
#include "roots.hpp"
#include "selection.hpp"
#include "utf16.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace rc {

namespace {

const char* const helpText =
    "\n"
    "             Usage :: ROBOCOPY source destination [file [file]...] [options]\n"
    "\n"
    "             source :: Source folder (/path/to/folder/ or \\path\\to\\folder).\n"
    "        destination :: Destination folder (created when missing).\n"
    "               file :: File(s) to copy (names or wildcards: default is \"*.*\").\n"
    "\n"
    "  A word is an option when it starts with \"/\" and has no further \"/\" or \"\\\"\n"
    "  before its first \":\". Write a top-level folder with a trailing slash (/tmp/).\n"
    "\n"
    " Copy options :\n"
    "                 /S :: copy Subdirectories, but not empty ones.\n"
    "                 /E :: copy subdirectories, including Empty ones.\n"
    "             /LEV:n :: only copy the top n LEVels of the source tree.\n"
    "        /COPY:flags :: what to COPY for files (default /COPY:DAT):\n"
    "                       D=Data, A=Attributes (mode bits), T=Timestamps,\n"
    "                       S=Security (owner and mode bits), O=Owner, U and X ignored.\n"
    "       /DCOPY:flags :: what to COPY for folders (default /DCOPY:DA): D, A, T.\n"
    "               /SEC :: copy files with SECurity (/COPY:DATS).\n"
    "           /COPYALL :: COPY ALL file info (/COPY:DATSO).\n"
    "            /NOCOPY :: COPY NO file info (useful with /PURGE).\n"
    "             /PURGE :: delete dest files/folders that no longer exist in source.\n"
    "               /MIR :: MIRror a folder tree (equivalent to /E plus /PURGE).\n"
    "                /SL :: copy symbolic links as links instead of their targets.\n"
    "            /MT[:n] :: copy with n threads (default 8, 1..128); else one per core.\n"
    "               /MOV :: MOVe files (delete from source once copied and on disk).\n"
    "              /MOVE :: MOVE files and folders (a folder goes once it is empty).\n"
    "           /NODCOPY :: copy NO folder info (no /DCOPY:).\n"
    "\n"
    " File selection options :\n"
    "   /XF file [file]... :: eXclude Files matching given names/paths/wildcards.\n"
    "   /XD dirs [dirs]... :: eXclude Directories matching given names/paths.\n"
    "   /XC /XN /XO        :: eXclude Changed / Newer / Older files.\n"
    "   /XX /XL            :: eXclude eXtra / Lonely files and folders.\n"
    "   /IS /IT            :: Include Same / Tweaked files.\n"
    "   /MAX:n /MIN:n      :: exclude files bigger / smaller than n bytes.\n"
    "   /MAXAGE:n /MINAGE:n :: exclude files older / newer than n days (or date YYYYMMDD).\n"
    "   /MAXLAD:n /MINLAD:n :: the same for the last access date.\n"
    "   /FFT /DST          :: two-second file times; tolerate a one-hour difference.\n"
    "   /XJ /XJD /XJF      :: skip symbolic links (all / to folders / to files).\n"
    "\n"
    " Retry options :\n"
    "               /R:n :: number of Retries on failed copies (default 1).\n"
    "               /W:n :: Wait time between retries in seconds (default 1).\n"
    "\n"
    " Logging options :\n"
    "   /L /V /X /TS /FP /BYTES /NS /NC /NFL /NDL /NP /NJH /NJS\n"
    "   /LOG:file /LOG+:file /UNILOG:file /UNILOG+:file /TEE\n"
    "\n"
    " Accepted and ignored : /Z /B /ZB /J /256 /EFSRAW /A /M /IA: /XA: /A+: /A-:\n"
    "   /MON: /MOT: /RH: /PF /IPG: /CREATE /FAT /REG /TBD /SECFIX /TIMFIX /UNICODE\n"
    "   /SJ /SPARSE:Y|N ...\n"
    " Refused : /JOB, /SAVE and /QUIT (job files are not supported).\n"
    "\n";

// The real path of "path", or "path" itself when it cannot be resolved.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// The last "count" names of "path" (fewer when it has fewer).
std::vector<std::string> lastNames(const std::string& path, std::size_t count) {
    std::vector<std::string> names;
    std::size_t end = path.size();
    while (names.size() < count && end > 0) {
        const std::size_t slash = path.find_last_of('/', end - 1);
        if (slash == std::string::npos) {
            break;
        }
        if (slash + 1 < end) {
            names.insert(names.begin(), path.substr(slash + 1, end - slash - 1));
        }
        end = slash;
    }
    return names;
}

// True when a folder on the way from the source down to the destination
// ("names", one per level) is left out by /XD.
bool excludedOnTheWay(const Selector& selector, const std::string& source,
                      const std::vector<std::string>& names) {
    std::string real = resolved(source), lexical = source;
    for (const auto& name : names) {
        real = joinPath(real, name);
        lexical = joinPath(lexical, name);
        if (selector.dirNamedOut(name, lexical, real)) {
            return true;
        }
    }
    return false;
}

// The names from the source down to the existing part of the destination,
// when that lies inside the source: found by going up through ".." from the
// destination, or else from the mount table, which also sees a destination
// reached through a bind mount of a source sub-folder. "error" gets the
// errno value when the way up could not be followed; "unnamed" is set when it
// leads to the source but its names cannot be told.
std::optional<std::vector<std::string>> wayDownToDest(const Roots& roots,
                                                      const std::vector<MountEntry>& mounts,
                                                      const std::string& existing, int& error,
                                                      bool& unnamed) {
    const int below = levelsBelow(roots.dest.get(), existing, roots.sourceState.id, error);
    if (error != 0) {
        return std::nullopt;
    }
    if (below >= 0) {
        std::vector<std::string> names =
            lastNames(resolved(existing), static_cast<std::size_t>(below));
        unnamed = names.size() != static_cast<std::size_t>(below);
        return names;
    }
    const auto destPlace = placeInFileSystem(roots.dest.get(), mounts);
    const auto sourcePlace = placeInFileSystem(roots.source.get(), mounts);
    if (destPlace && sourcePlace) {
        return namesBelow(*destPlace, *sourcePlace);
    }
    return std::nullopt;
}

// Whether one folder lies inside the other, or cannot be told (a way up
// that cannot be followed): either way the job is not run.
enum class Overlap { none, inside, unknown };

// Whether the destination lies inside the source (a copy into itself), where
// no /XD exclusion on the way down allows it. Decided by device and inode.
Overlap destInsideSource(const Roots& roots, const std::vector<MountEntry>& mounts,
                         const Selector& selector, const std::string& source,
                         const std::string& dest, int& error) {
    // The part of the path that exists, which "roots.dest" holds open.
    std::string existing = dest;
    for (std::size_t i = 0; i < roots.missing.size(); ++i) {
        existing = existing.substr(0, std::max<std::size_t>(existing.find_last_of('/'), 1));
    }
    bool unnamed = false;
    auto names = wayDownToDest(roots, mounts, existing, error, unnamed);
    if (error != 0) {
        return Overlap::unknown;
    }
    if (!names) {
        return Overlap::none;
    }
    if (unnamed || (names->empty() && roots.missing.empty())) {
        return Overlap::inside; // no exclusion can allow it
    }
    names->insert(names->end(), roots.missing.begin(), roots.missing.end());
    return excludedOnTheWay(selector, source, *names) ? Overlap::none : Overlap::inside;
}

// Whether the source lies inside an existing destination (or is it), where
// /PURGE could delete it: through "..", or by the mount table.
Overlap sourceInsideDest(const Roots& roots, const std::vector<MountEntry>& mounts,
                         const std::string& source, int& error) {
    if (!roots.missing.empty()) {
        return Overlap::none;
    }
    if (levelsBelow(roots.source.get(), source, roots.destState.id, error) >= 0) {
        return Overlap::inside;
    }
    if (error != 0) {
        return Overlap::unknown;
    }
    const auto destPlace = placeInFileSystem(roots.dest.get(), mounts);
    const auto sourcePlace = placeInFileSystem(roots.source.get(), mounts);
    return destPlace && sourcePlace && namesBelow(*sourcePlace, *destPlace) ? Overlap::inside
                                                                            : Overlap::none;
}

// The refusal when the way up from "path" could not be followed.
std::string overlapUnknown(int error, const std::string& what, const std::string& path) {
    return errorLines(error, "Checking " + what + " Directory", displayDir(path),
                      "Whether the two folders overlap cannot be told; the job is not run.");
}

// The log is opened so that it can neither stall the run (a FIFO or device in
// its place) nor write through a link to some other file; it is emptied only
// once it is known to be a plain file. Sets errno when it gives no file.
// A UTF-16 log ("wide") starts with its byte-order mark, once: an appended
// log that already has content keeps the one it has.
std::FILE* openLog(const std::string& path, bool append, bool wide) {
    const int fd = open(
        path.c_str(),
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    int error = fstat(fd, &st) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(st.st_mode)) {
        error = EINVAL;
    }
    if (error == 0 && !append && ftruncate(fd, 0) != 0) {
        error = errno;
    }
    if (error == 0 && wide && (!append || st.st_size == 0) &&
        write(fd, utf16Bom.data(), utf16Bom.size()) != static_cast<ssize_t>(utf16Bom.size())) {
        error = errno != 0 ? errno : EIO;
    }
    std::FILE* file = error == 0 ? fdopen(fd, append ? "a" : "w") : nullptr;
    if (file == nullptr) {
        error = error != 0 ? error : errno;
        close(fd);
        errno = error;
    }
    return file;
}

} // namespace

int run(const std::vector<std::string>& words, std::FILE* console) {
    const std::time_t started = std::time(nullptr);
    ParseResult parsed = parse(words);
    if (parsed.options.help) {
        std::fputs(helpText, console);
        return ExitFatal;
    }
    if (parsed.error) {
        const std::string text =
            rejectedHeaderText(started) + parsed.error->message() + "\n" + usageText();
        std::fputs(text.c_str(), console);
        return ExitFatal;
    }
    const Options& options = parsed.options;

    std::FILE* log = nullptr;
    if (!options.logFile.empty()) {
        const std::string logPath = absolutePath(options.logFile);
        log = openLog(logPath, options.logAppend, options.unicodeLog);
        if (log == nullptr) {
            std::fputs(errorLines(errno, "Opening Log File", logPath).c_str(), console);
            return ExitFatal;
        }
        // Named on the console only, before the header, as the log itself starts with it.
        std::fputs(("\n Log File : " + logPath + "\n").c_str(), console);
    }
    // The run never deletes its own log, wherever it lies.
    std::optional<Identity> logFile;
    struct stat logState {};
    if (log != nullptr && fstat(fileno(log), &logState) == 0) {
        logFile = Identity{logState.st_dev, logState.st_ino};
    }
    Output output(console, log, options.tee, options.unicodeLog);
    const auto finish = [&](int code) {
        output.flush();
        if (log != nullptr) {
            std::fclose(log);
        }
        return code;
    };

    const std::string source = absolutePath(options.source);
    const std::string dest = absolutePath(options.destination);
    if (!options.noHeader) {
        output.write(headerText(options, displayDir(source), displayDir(dest), started));
    }
    for (const auto& [given, what] :
         {std::pair{options.source, "Source"}, std::pair{options.destination, "Destination"}}) {
        if (hasDriveLetter(given)) {
            output.write(errorLines(EINVAL, std::string("Accessing ") + what + " Directory", given,
                                    "A drive letter names no folder on this system."));
            return finish(ExitFatal);
        }
        if (isNetworkPath(given)) {
            output.write(errorLines(EINVAL, std::string("Accessing ") + what + " Directory", given,
                                    "A network path names no folder on this system."));
            return finish(ExitFatal);
        }
    }
    Roots roots;
    if (const int error = openSourceRoot(source, roots)) {
        output.write(errorLines(error, "Accessing Source Directory", displayDir(source)));
        return finish(ExitFatal);
    }
    const std::vector<MountEntry> mounts = readMountInfo();
    // A share or disk that is not mounted leaves its empty mount point behind,
    // which must not pass for a source that was emptied.
    if (const auto point =
            unmountedFstabPoint(pathOf(roots.source.get()), fstabMountPoints(), mounts)) {
        output.write(errorLines(ENOENT, "Accessing Source Directory", displayDir(source),
                                "Nothing is mounted on " + *point +
                                    ", which the mount table (fstab) names as a mount point."));
        return finish(ExitFatal);
    }
    if (const int error = openDestRoot(dest, roots)) {
        output.write(errorLines(error, "Accessing Destination Directory", displayDir(dest),
                                error == ELOOP ? "The destination folder is a symbolic link; "
                                                 "it is not followed."
                                               : ""));
        return finish(ExitFatal);
    }

    const Selector selector(options, started);
    int overlapError = 0;
    const Overlap down = destInsideSource(roots, mounts, selector, source, dest, overlapError);
    if (down == Overlap::unknown) {
        output.write(overlapUnknown(overlapError, "Destination", dest));
        return finish(ExitFatal);
    }
    if (down == Overlap::inside) {
        output.write("ERROR : Destination Directory lies inside the Source Directory.\n"
                     "        The job would copy into itself; choose another destination or "
                     "exclude it with /XD.\n");
        return finish(ExitFatal);
    }
    const Overlap up =
        options.purge ? sourceInsideDest(roots, mounts, source, overlapError) : Overlap::none;
    if (up == Overlap::unknown) {
        output.write(overlapUnknown(overlapError, "Source", source));
        return finish(ExitFatal);
    }
    if (up == Overlap::inside) {
        output.write("ERROR : Source Directory lies inside the Destination Directory.\n"
                     "        /PURGE and /MIR could delete the source; choose another "
                     "destination.\n");
        return finish(ExitFatal);
    }

    Job job(options, output, source, dest, std::move(roots), logFile, started);
    const int bits = job.run();
    if (bits & ExitFatal) {
        return finish(ExitFatal);
    }
    if (!options.noSummary) {
        output.write(
            summaryText(job.summary(), options.rawBytes, options.listOnly, std::time(nullptr)));
    }
    return finish(bits);
}

} // namespace rc
