// The text of the mount tables, as both the backup program (missing disks) and the copy
// program (bind mounts, unmounted sources) read it.
#include "common/mount_tables.hpp"

#include <gtest/gtest.h>

namespace {

using Points = std::vector<std::string>;

// A backslash becomes a character only when three octal digits follow it; a short or non-octal
// tail is kept as written, and a backslash produced by an escape is not read again, so a doubled
// backslash before 040 keeps the first one and turns the rest into a blank.
TEST(MountTables, OctalEscapesAreUndone) {
    struct Case {
        const char* field;
        std::string plain;
    };
    const Case cases[] = {
        {"/mnt/mit\\040Blank", "/mnt/mit Blank"},
        {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
        {"\\040", " "},
        {"/ende\\04", "/ende\\04"}, // too short at the end
        {"/x\\0a9", "/x\\0a9"},     // not octal
        {"/x\\\\040", "/x\\ "},     // a backslash, then an escape
        {"/plain", "/plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mounttables::unescaped(c.field), c.plain) << c.field;
    }
}

// A relative path is joined to the current folder first; repeated slashes, dot names and a
// trailing slash are dropped, .. removes one name but never climbs above the root, and an empty
// path gives the current folder itself without its trailing slash.
TEST(MountTables, PathsAreFoldedLexically) {
    struct Case {
        const char* path;
        const char* currentFolder;
        const char* normal;
    };
    const Case cases[] = {
        {"/", "/", "/"},
        {"//mnt///usb/", "/", "/mnt/usb"},
        {"/mnt/./usb/../disk", "/", "/mnt/disk"},
        {"/../../mnt", "/", "/mnt"}, // nothing above the root
        {"usb/../disk/.", "/home/anna", "/home/anna/disk"},
        {"", "/home/anna/", "/home/anna"},
        {"..", "/", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mounttables::lexicallyNormal(c.path, c.currentFolder), c.normal) << c.path;
    }
}

// Only the second field counts, and only when it starts with a slash, once its octal escapes are
// undone. Comment lines, blank lines and one-field lines give nothing, swap lines are dropped even
// with an absolute point, a CR line end and a missing final newline do no harm, and a trailing
// slash stays.
TEST(MountTables, FstabNamesAbsoluteMountPointsButNoSwap) {
    const std::string fstab = "# <file system> <mount point> <type> <options>\n"
                              "UUID=1234 / ext4 errors=remount-ro 0 1\n"
                              "  /dev/sdb1\t/media/usb  vfat noauto,user 0 0\n"
                              "LABEL=x /mnt/mit\\040Blank/ ext4 defaults 0 2\n"
                              "#/dev/sdc1 /mnt/alt ext4 defaults 0 2\n"
                              "/dev/sda3 none swap sw 0 0\n"
                              "/swapfile swap swap defaults 0 0\n"
                              "/dev/sda4 /mnt/swap swap sw 0 0\n"
                              "proc /proc proc defaults\r\n"
                              "server:/export relative nfs defaults 0 0\n"
                              "broken-line-with-one-field\n"
                              "\n"
                              "/dev/sdd1 /mnt/last";
    EXPECT_EQ(mounttables::fstabMountPoints(fstab),
              (Points{"/", "/media/usb", "/mnt/mit Blank/", "/proc", "/mnt/last"}));
    EXPECT_TRUE(mounttables::fstabMountPoints("").empty());
}

// Each kept line gives the major and minor numbers of its device field, plus its root and mount
// point, both unescaped; a device field without a colon or with a non-numeric minor, and a line
// that ends before its mount point, are skipped.
TEST(MountTables, MountInfoGivesDeviceRootAndMountPoint) {
    const auto entries = mounttables::mountInfoEntries(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/mit\\040Blank rw,nosuid - vfat /dev/sdb1 rw\n"
        "41 22 259:3 /daten/sub\\040dir /srv/bind rw - ext4 /dev/nvme0n1p3 rw\n"
        "42 22 nodevice / /broken rw - ext4 x rw\n"
        "43 22 8:x / /broken rw - ext4 x rw\n"
        "44 22 8:1 /short\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].major, 8u);
    EXPECT_EQ(entries[0].minor, 1u);
    EXPECT_EQ(entries[0].point, "/");
    EXPECT_EQ(entries[1].minor, 17u);
    EXPECT_EQ(entries[1].point, "/media/mit Blank");
    EXPECT_EQ(entries[2].major, 259u);
    EXPECT_EQ(entries[2].minor, 3u);
    EXPECT_EQ(entries[2].root, "/daten/sub dir");
    EXPECT_EQ(entries[2].point, "/srv/bind");
}

} // namespace
