// What a robocopy-compatible copy program prints, read as it arrives: the file being
// copied, the files and bytes done, and its error lines. The output is the copy program's
// standard layout (Windows' ROBOCOPY.exe and the Linux copy program alike): tab-separated
// folder and file lines, percentages that a carriage return overwrites in place, error
// lines "ERROR n (0x...) ..." followed by the system's text. Everything else (header,
// summary, localized labels) is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct CopyProgress {
    std::string folder;          // the last folder line's path
    std::string file;            // the file being copied, as its line names it; empty before
    std::uint64_t fileSize = 0;  // its size as printed (a scaled size such as "1.5 g" is close)
    double filePercent = -1;     // its last percentage; -1 while none was printed
    std::uint64_t filesDone = 0; // files whose copy ended without an error
    std::uint64_t bytesDone = 0; // their sizes
    std::uint64_t errors = 0;    // error lines seen

    // The bytes done including the share of the file being copied.
    std::uint64_t bytesCopied() const;
};

class CopyOutputReader {
  public:
    // At most this many error lines (with the line after each) are kept.
    static constexpr std::size_t maxErrors = 8;

    // Reads more of the output; lines may arrive in any pieces.
    void feed(std::string_view bytes);
    // The output has ended: a last line without line end is read, the last file counts.
    void finish();

    const CopyProgress& progress() const { return progress_; }
    // The error lines, each with the system's text after it, one per line ("\n"); a
    // repeated error (a retry) once. Empty when there were none.
    std::string errorText() const;

  private:
    void segment(std::string_view text);
    void line(std::string_view text);
    void endFile();

    CopyProgress progress_;
    std::string pending_;     // the segment being read
    bool lastWasCr_ = false;  // CR LF ends one line
    bool fileOpen_ = false;   // progress_.file is still being copied
    bool fileFailed_ = false; // an error came after its line
    std::string fileLine_;    // the line that named it (a retry names it again)
    bool errorTextNext_ = false;
    std::vector<std::string> errorLines_;
    std::vector<std::string> errorKeys_; // the error lines without their time stamp
    std::uint64_t errorsLeftOut_ = 0;
};

// A size as the copy program prints it: bytes ("2048") or scaled with k, m, g or t
// ("28.8 m", also with a decimal comma). -1 when the text is no size.
double parseCopySize(std::string_view text);

} // namespace rt
