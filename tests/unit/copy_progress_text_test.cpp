// What the progress window says about a running copy: sizes and times in German, the
// speed over the last seconds, the time left for the file once it can be estimated.
#include "runtime/copy_progress_text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CopyProgressText, SizesAndDurations) {
    EXPECT_EQ(rt::bytesText(0), "0 Bytes");
    EXPECT_EQ(rt::bytesText(1023), "1023 Bytes");
    EXPECT_EQ(rt::bytesText(1536), "1,5 KB");
    EXPECT_EQ(rt::bytesText(20.0 * 1024 * 1024 * 1024), "20,0 GB");
    EXPECT_EQ(rt::bytesText(3.0 * 1024 * 1024 * 1024 * 1024 * 1024), "3072,0 TB");
    EXPECT_EQ(rt::durationText(0), "0:00");
    EXPECT_EQ(rt::durationText(75.4), "1:15");
    EXPECT_EQ(rt::durationText(3725), "1:02:05");
    EXPECT_EQ(rt::durationText(-3), "0:00");
}

TEST(CopyProgressText, SpeedFollowsTheLastSeconds) {
    rt::CopyRate rate;
    rate.sample(0, 0);
    EXPECT_EQ(rate.bytesPerSecond(), 0); // one sample tells nothing
    rate.sample(0.5, 1000);
    EXPECT_EQ(rate.bytesPerSecond(), 0); // less than a second
    rate.sample(2, 4000);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 2000);
    // A fast start long ago no longer counts.
    for (int second = 3; second <= 20; ++second) {
        rate.sample(second, 4000 + static_cast<std::uint64_t>(second - 2) * 100);
    }
    EXPECT_NEAR(rate.bytesPerSecond(), 100, 1);
}

TEST(CopyProgressText, LinesBeforeAndDuringABigFile) {
    rt::CopyProgress progress;
    rt::ProgressLines lines = rt::progressLines(progress, 1, 0);
    EXPECT_EQ(lines.file, "Datei: –");
    EXPECT_EQ(lines.counts, "0 Dateien kopiert, 0 Bytes");
    EXPECT_EQ(lines.rate, "Laufzeit 0:01");
    EXPECT_EQ(lines.fraction, -1);
    EXPECT_EQ(lines.barText, "");

    progress.folder = "/daten/";
    progress.file = "postfach.pst";
    progress.fileSize = 1000000;
    progress.filePercent = 40;
    progress.filesDone = 1;
    progress.bytesDone = 2048;
    progress.errors = 2;
    lines = rt::progressLines(progress, 65, 10000);
    EXPECT_EQ(lines.file, "Datei: postfach.pst");
    EXPECT_EQ(lines.folder, "Ordner: /daten/");
    EXPECT_EQ(lines.counts, "1 Datei kopiert, 392,6 KB, 2 Fehler");
    // 600000 bytes left at 10000 bytes a second.
    EXPECT_EQ(lines.rate, "Laufzeit 1:05 – 9,8 KB/s – diese Datei noch etwa 1:00");
    EXPECT_DOUBLE_EQ(lines.fraction, 0.4);
    EXPECT_EQ(lines.barText, "40 %");
}

} // namespace
