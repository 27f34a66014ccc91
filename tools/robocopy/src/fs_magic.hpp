// The statfs type numbers of the file systems whose ways with names and times
// the copy program knows by type, for when it cannot find out by trying.
#pragma once

namespace rc::fsmagic {

inline constexpr long msdos = 0x4d44;
inline constexpr long exfat = 0x2011BAB0;
inline constexpr long ntfs = 0x5346544e;  // the old kernel driver
inline constexpr long ntfs3 = 0x7366746e; // the current kernel driver
inline constexpr long cifs = 0xFF534D42;
inline constexpr long smb2 = 0xFE534D42;
inline constexpr long smb = 0x517B;
// Local disks that keep a file's times once they are set.
inline constexpr long ext4 = 0xEF53; // also ext2 and ext3
inline constexpr long xfs = 0x58465342;
inline constexpr long btrfs = 0x9123683E;
inline constexpr long tmpfs = 0x01021994;
inline constexpr long f2fs = 0xF2F52010;

} // namespace rc::fsmagic
