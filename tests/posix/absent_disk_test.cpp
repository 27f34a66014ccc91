// Folders on a disk that is not mounted: the file system table names their mount point,
// the mount table does not hold it. The table is given to the runtime through DS_FSTAB.
#include "posix_test_support.hpp"

#include "runtime/posix/absent_disk.hpp"
#include "runtime/posix/command_interpreter.hpp"
#include "runtime/posix/posix_platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

using namespace posix_test;

class AbsentDisk : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(temp.path() / "usb");
        // The mount point written unfolded, as an administrator may.
        writeFile(temp.path() / "fstab", "/dev/sdz1 " + temp.path().string() + "//usb/" +
                                             " ext4 noauto 0 0\n"
                                             "proc /proc proc defaults 0 0\n"
                                             "/dev/sda1 / ext4 defaults 0 1\n");
        const char* before = std::getenv("DS_FSTAB");
        saved = before ? std::optional<std::string>(before) : std::nullopt;
        ::setenv("DS_FSTAB", (temp / "fstab").c_str(), 1);
    }
    void TearDown() override {
        if (saved) {
            ::setenv("DS_FSTAB", saved->c_str(), 1);
        } else {
            ::unsetenv("DS_FSTAB");
        }
    }

    TempFolder temp;
    std::optional<std::string> saved;
};

TEST_F(AbsentDisk, TheMountPointAndAllBelowItAreOnTheAbsentDisk) {
    fs::create_directory_symlink(temp.path() / "usb", temp.path() / "verweis");
    fs::create_directories(temp.path() / "usbx");
    struct Case {
        std::string path;
        bool absent;
    };
    const Case cases[] = {
        {temp / "usb", true},
        {temp / "usb/", true},
        {temp / "usb/Sicherung/202611", true},
        {temp / "usbx/Sicherung", false},
        {temp / "x/../usb/Sicherung", true},
        {temp / "verweis/Sicherung", true}, // a link to the mount point does not hide it
        {temp.path().string(), false},
        {"/proc/self", false}, // named and mounted
        {"/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::posix::onAbsentDisk(c.path), c.absent) << c.path;
    }
    const CurrentFolder inside(temp.path());
    EXPECT_TRUE(rt::posix::onAbsentDisk("usb/Sicherung")) << "relative to the current folder";
}

// The folder command refuses it as a missing drive; the existence test does not see it,
// not even a folder left on the system disk under the empty mount point.
TEST_F(AbsentDisk, IsAMissingDriveForTheFolderCommandAndTheFolderTest) {
    fs::create_directories(temp.path() / "usb" / "Sicherung" / "202611");
    std::ostringstream errors;
    for (const std::string& folder : {temp / "usb/Sicherung/Montag", temp / "usb/neu"}) {
        EXPECT_EQ(rt::posix::runCommandInterpreter("/C MD " + folder, errors), 1);
        EXPECT_NE(errors.str().find("Laufwerk nicht finden"), std::string::npos) << errors.str();
        EXPECT_FALSE(fs::exists(folder));
    }
    std::istringstream in;
    std::ostringstream out, err;
    rt::posix::PosixPlatform platform(in, out, err);
    EXPECT_FALSE(platform.folderExists(temp / "usb\\Sicherung\\202611"));
    EXPECT_FALSE(platform.folderExists(temp / "usb"));
    EXPECT_TRUE(platform.folderExists(temp.path().string()));

    ::setenv("DS_FSTAB", (temp / "keine-tabelle").c_str(), 1);
    EXPECT_TRUE(platform.folderExists(temp / "usb\\Sicherung\\202611")) << "no table, no disk";
}

// Mounted (here: the folder bound onto itself), it is an ordinary folder again.
TEST_F(AbsentDisk, OnceMountedItIsAnOrdinaryFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "binding a folder needs root";
    }
    const std::string usb = temp / "usb";
    if (std::system(("mount --bind '" + usb + "' '" + usb + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "mount --bind is not possible here";
    }
    const bool absent = rt::posix::onAbsentDisk(usb + "/Sicherung");
    std::ostringstream errors;
    const int made = rt::posix::runCommandInterpreter("/C MD " + usb + "/Sicherung", errors);
    std::system(("umount '" + usb + "'").c_str());
    EXPECT_FALSE(absent);
    EXPECT_EQ(made, 0) << errors.str();
}

TEST(FolderTest, ALinkIsALinkWhereverItPoints) {
    TempFolder temp;
    fs::create_directories(temp.path() / "ordner");
    writeFile(temp.path() / "datei", "x");
    fs::create_directory_symlink(temp.path() / "ordner", temp.path() / "zum-ordner");
    fs::create_symlink(temp.path() / "fehlt", temp.path() / "ins-leere");
    std::istringstream in;
    std::ostringstream out, err;
    rt::posix::PosixPlatform platform(in, out, err);
    EXPECT_TRUE(platform.isLink(temp / "zum-ordner"));
    EXPECT_TRUE(platform.isLink(temp / "ins-leere"));
    EXPECT_FALSE(platform.isLink(temp / "ordner"));
    EXPECT_FALSE(platform.isLink(temp / "datei"));
    EXPECT_FALSE(platform.isLink(temp / "fehlt"));
    EXPECT_TRUE(platform.folderExists(temp / "zum-ordner")) << "the folder test follows it";
}

} // namespace
