// The program on a virtual X display, started as a desktop launcher starts it; the tests
// find its windows by their titles and answer them with keys and mouse clicks. Skipped
// where Xvfb, xdotool or GTK 3 is not installed. The display is shared by a suite's tests.
#pragma once

#include "tests/e2e/binary_run.hpp"
#include "tests/e2e/virtual_display.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

class DesktopDialogs : public BinaryTest {
  protected:
    static void SetUpTestSuite() {
        missing_ = virtualDisplayMissing(true);
        if (missing_.empty()) {
            screen_ = std::make_unique<VirtualDisplay>();
        }
    }
    static void TearDownTestSuite() { screen_.reset(); }

    void SetUp() override {
        BinaryTest::SetUp();
        if (!missing_.empty()) {
            GTEST_SKIP() << missing_;
        }
        ASSERT_TRUE(screen_->started()) << "the virtual display did not start";
        installRecordingCopyProgram(0);
        fs::create_directories(path("quelle"));
        writeFile("datensicherung.txt", "quelle\r\nziel\r\n*.*\r\n/E\r\n");
        fs::create_directories(path("ziel"));
    }

    const VirtualDisplay& screen() const { return *screen_; }

    // As a launcher starts it: nothing to read on standard input, the display named.
    pid_t startFromLauncher() const {
        // GTK keeps memory to the end of the program on purpose; a sanitizer build would
        // count that as leaks. The virtual display has no accessibility bus to wait for.
        return start("/dev/null", {"DISPLAY=" + screen().name(), "ASAN_OPTIONS=detect_leaks=0",
                                   "NO_AT_BRIDGE=1"});
    }

    // The first visible window of the program, other than `other`, whose title begins
    // with titleStart; empty when none shows within 30 seconds (GTK's first start on a
    // loaded machine, or under the sanitizers, takes seconds).
    // whole: the title is titleStart and no more.
    std::string waitForWindow(const std::string& titleStart, const std::string& other = "",
                              bool whole = false) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream ids(
                screen().xdotool({"search", "--onlyvisible", "--class", "datensicherung"}));
            for (std::string id; std::getline(ids, id);) {
                const std::string title = screen().xdotool({"getwindowname", id});
                if (id != other &&
                    (whole ? title == titleStart : title.rfind(titleStart, 0) == 0)) {
                    return id;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    void pressKey(const std::string& window, const std::string& key) const {
        screen().xdotool({"windowfocus", "--sync", window});
        screen().xdotool({"key", "--clearmodifiers", key});
    }

    // Clicks at a point given in thousandths of the window's width and height.
    void clickAt(const std::string& window, int x, int y) const {
        std::istringstream shell(screen().xdotool({"getwindowgeometry", "--shell", window}));
        int width = 0, height = 0;
        for (std::string line; std::getline(shell, line);) {
            if (line.rfind("WIDTH=", 0) == 0) {
                width = std::stoi(line.substr(6));
            } else if (line.rfind("HEIGHT=", 0) == 0) {
                height = std::stoi(line.substr(7));
            }
        }
        screen().xdotool({"mousemove", "--window", window, std::to_string(width * x / 1000),
                          std::to_string(height * y / 1000), "click", "1"});
    }

    // A message box (it has no title, as on Windows) other than `other`; empty when none
    // shows within 30 seconds.
    std::string waitForMessage(const std::string& other = "") const {
        return waitForWindow("", other, true);
    }

    // Acknowledges the message that follows the window `previous`.
    void acknowledgeMessage(const std::string& previous) const {
        const std::string message = waitForMessage(previous);
        ASSERT_FALSE(message.empty()) << "no message followed";
        pressKey(message, "Return");
    }

    // The text of a message window: shift+Tab goes from its button to the text, which
    // marks it whole; empty when nothing was marked within five seconds.
    std::string messageText(const std::string& window) const {
        pressKey(window, "shift+Tab");
        std::string shown;
        for (int attempt = 0; attempt < 50 && shown.empty(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shown = screen().markedText();
        }
        return shown;
    }

    // A picture of the whole display, as DS_SCREENSHOT_DIR/<name>.png, where that variable
    // names a folder (and xwd and ImageMagick's convert are installed); for the docs.
    void screenshot(const std::string& name) const {
        const char* folder = std::getenv("DS_SCREENSHOT_DIR");
        if (folder == nullptr || *folder == '\0') {
            return;
        }
        const std::string command = "timeout 20 sh -c 'xwd -root -silent -display " +
                                    screen().name() + " | convert xwd:- \"" + folder + "/" + name +
                                    ".png\"' 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "no screenshot: " << command;
        }
    }

  private:
    static inline std::string missing_;
    static inline std::unique_ptr<VirtualDisplay> screen_;
};

} // namespace e2e
