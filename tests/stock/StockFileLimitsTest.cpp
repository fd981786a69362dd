#include "FileFixture.h"
#include "stock/StockFile.h"
#include "stock/StockIoError.h"

#include <csignal>
#include <sys/resource.h>

namespace {

class FileSizeLimit : public InTemporaryDirectory, public testing::WithParamInterface<rlim_t> {};

// The kernel refuses to grow a file past RLIMIT_FSIZE: a write then stores part of the record or
// nothing, exactly as on a disk that has just filled up.
TEST_P(FileSizeLimit, SaveReportsDiskFullAndKeepsTheOldFile) {
    const auto before = encodeRecords({4, 20});
    writeFileBytes(stockFileName, before);
    const rlim_t limit = GetParam();

    const int status = runInChild(
        [limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit bytes{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &bytes) != 0)
                return 10;
            try {
                SaveStock({19, 20});
                return 1;
            } catch (const StockIoError& error) {
                if (error.code() != 101)
                    return 2;
                return std::string(error.what()) == "Disk full" ? 0 : 3;
            }
        },
        false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileBytes(stockFileName), before);
    EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
}

INSTANTIATE_TEST_SUITE_P(Bytes, FileSizeLimit, testing::Values(0, 4, 8, 12, 15));

} // namespace
