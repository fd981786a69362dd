/*
 * Checks how LoadStock and SaveStock treat the real file behind stockFileName, from its exact
 * bytes to the error codes raised. A table drives the loads: a row's bytes are written, loaded
 * into a preset state and compared with the expected fields. The other tests use the fixture
 * directly for saving, symbolic links, permissions and a directory in the file's place. Relative
 * paths and m_directory must mean the same place, so the tests need the fixture's directory as
 * working directory.
 */
#include "stock/StockFile.h"
#include "FileFixture.h"
#include "RowName.h"
#include "stock/StockIoError.h"

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using StockFile = InTemporaryDirectory;

struct LoadCase {
    const char* name;
    std::vector<unsigned char> bytes;
    // A 7 marks a field the load never reached: with 12 bytes the first eight give 20 and the
    // incomplete second record leaves 7. Fewer than eight bytes count as no stock and give zeros.
    StockState expected;
    int errorCode; // 0: no error
};

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// LoadCase.
void PrintTo(const LoadCase& row, std::ostream* out) {
    *out << row.name;
}

// The state before loading is (7, 7), so that what the file leaves untouched shows.
const LoadCase loadCases[] = {
    {"Empty", {}, {0, 0}, 0},
    {"ShortOfOneRecord", cut(encodeRecords({20}), 5), {0, 0}, 0},
    {"OneRecord", encodeRecords({20}), {20, 7}, 100},
    {"TwelveBytes", cut(encodeRecords({20, 40}), 12), {20, 7}, 100},
    {"FifteenBytes", cut(encodeRecords({20, 40}), 15), {20, 7}, 100},
    {"TwoRecords", encodeRecords({20, 40}), {20, 40}, 0},
    {"ThreeRecords", encodeRecords({20, 40, 60}), {20, 40}, 0},
    {"TwoRecordsAndCrumbs", cut(encodeRecords({20, 40, 60}), 20), {20, 40}, 0},
};

// The fixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LoadFromFile : public StockFile, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFromFile, ReadsTheRecords) {
    const LoadCase& row = GetParam();
    writeFileBytes(stockFileName, row.bytes);
    StockState state{7, 7};
    if (row.errorCode == 0) {
        LoadStock(state);
    } else {
        try {
            LoadStock(state);
            FAIL() << "no error";
        } catch (const StockIoError& error) {
            EXPECT_EQ(error.code(), row.errorCode);
            EXPECT_STREQ(error.what(), "Read beyond end of file");
        }
    }
    // This also runs after a caught error: a count read before the end of the file stays in the
    // state.
    EXPECT_EQ(state.BottleCount, row.expected.BottleCount);
    EXPECT_EQ(state.FullCount, row.expected.FullCount);
    EXPECT_EQ(fileBytes(stockFileName), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadFromFile, testing::ValuesIn(loadCases), RowName());

// Loading creates a file of 0 bytes; only saving turns the zero stock into two records of 0.0,
// which are 16 zero bytes.
TEST_F(StockFile, MissingFileIsCreatedEmpty) {
    StockState state{7, 7};
    LoadStock(state);
    EXPECT_EQ(state.BottleCount, 0);
    EXPECT_EQ(state.FullCount, 0);
    ASSERT_TRUE(fs::is_regular_file(stockFileName));
    EXPECT_EQ(fs::file_size(stockFileName), 0u);

    SaveStock(state);
    EXPECT_EQ(fileBytes(stockFileName), std::vector<unsigned char>(16, 0));
}

TEST_F(StockFile, SavesTheDocumentedByteLayout) {
    SaveStock({19, 20});
    // As IEEE doubles 19 is 0x4033000000000000 and 20 is 0x4034000000000000, each stored lowest
    // byte first.
    const std::vector<unsigned char> expected{0, 0, 0, 0, 0, 0, 0x33, 0x40,
                                              0, 0, 0, 0, 0, 0, 0x34, 0x40};
    EXPECT_EQ(fileBytes(stockFileName), expected);
    EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
}

TEST_F(StockFile, SaveReplacesLongerFileWithSixteenBytes) {
    // Three records take 24 bytes, so a save that only overwrote the start would leave the last
    // eight behind.
    writeStockRecords(stockFileName, {1, 2, 3});
    SaveStock({5, 6});
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({5, 6}));
}

TEST_F(StockFile, HandMadeValuesSurviveBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    for (const StockState& saved : {StockState{nan, -0.0}, StockState{subnormal, -1e300},
                                    StockState{std::numeric_limits<double>::infinity(), 0.5}}) {
        SaveStock(saved);
        StockState loaded;
        LoadStock(loaded);
        // Bytes are compared because NaN is unequal to itself and -0.0 equals 0.0, so comparing
        // doubles would reject the first and miss a lost sign.
        EXPECT_EQ(encodeRecords({loaded.BottleCount, loaded.FullCount}),
                  encodeRecords({saved.BottleCount, saved.FullCount}));
    }
}

TEST_F(StockFile, DirectoryOfThatNameIsAccessDenied) {
    fs::create_directory(stockFileName);
    // The unary plus turns each lambda into a plain function pointer; two lambdas have different
    // types and could not share one list.
    for (auto step : {+[] {
                          StockState state;
                          LoadStock(state);
                      },
                      +[] {
                          SaveStock({1, 2});
                      }}) {
        try {
            step();
            FAIL() << "no error";
        } catch (const StockIoError& error) {
            EXPECT_EQ(error.code(), 5);
            EXPECT_STREQ(error.what(), "File access denied");
        }
    }
    EXPECT_TRUE(fs::is_directory(stockFileName));
    EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
}

TEST_F(StockFile, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory("store");
    writeStockRecords("store/real.dat", {3, 4});
    fs::create_symlink("store/real.dat", stockFileName);

    StockState state;
    LoadStock(state);
    EXPECT_EQ(state.BottleCount, 3);
    SaveStock({8, 9});

    // A save that renamed a new file onto the link's own name would put a regular file here and
    // leave the target old.
    EXPECT_TRUE(fs::is_symlink(stockFileName));
    EXPECT_EQ(fileBytes("store/real.dat"), encodeRecords({8, 9}));
    EXPECT_EQ(namesIn("store"), std::vector<std::string>{"real.dat"});
}

TEST_F(StockFile, DanglingLinkGetsItsTargetCreated) {
    fs::create_directory("store");
    fs::create_symlink("store/real.dat", stockFileName);
    SaveStock({8, 9});
    EXPECT_TRUE(fs::is_symlink(stockFileName));
    EXPECT_EQ(fileBytes("store/real.dat"), encodeRecords({8, 9}));
}

TEST_F(StockFile, LinkLoopIsAnInvalidName) {
    // The two links point at each other, so the name never resolves to a file.
    fs::create_symlink("other.dat", stockFileName);
    fs::create_symlink(stockFileName, "other.dat");
    try {
        SaveStock({1, 2});
        FAIL() << "no error";
    } catch (const StockIoError& error) {
        EXPECT_EQ(error.code(), 3);
        EXPECT_STREQ(error.what(), "Invalid filename");
    }
}

TEST_F(StockFile, SaveKeepsPermissionBits) {
    writeStockRecords(stockFileName, {1, 1});
    fs::permissions(stockFileName, fs::perms(0640));
    SaveStock({2, 2});
    EXPECT_EQ(fs::status(stockFileName).permissions() & fs::perms::mask, fs::perms(0640));
}

TEST_F(StockFile, FirstFileFollowsTheUmask) {
    // A new file's usual 0666 without the bits of 027 gives 0640. The mask belongs to the whole
    // process, so the old one is put back before the check.
    const mode_t previous = umask(027);
    SaveStock({2, 2});
    umask(previous);
    EXPECT_EQ(fs::status(stockFileName).permissions() & fs::perms::mask, fs::perms(0640));
}

TEST_F(StockFile, ReadOnlyFileIsAccessDeniedForLoadAndSave) {
    const auto before = encodeRecords({4, 20});
    writeFileBytes(stockFileName, before);
    fs::permissions(stockFileName, fs::perms(0444));
    // With the directory writable for everyone, a refusal has to come from the file's own mode.
    // Mode 0444 still allows reading, so the load is expected to fail for want of write access.
    fs::permissions(m_directory, fs::perms(0777));

    // The lambda's result names the step that went wrong: 1 to 3 for the load, 4 and 5 for the
    // save, 0 when both were refused as expected.
    const int status = runInChild(
        [] {
            StockState state;
            try {
                LoadStock(state);
                return 1;
            } catch (const StockIoError& error) {
                if (error.code() != 5 || std::string(error.what()) != "File access denied")
                    return 2;
            }
            if (state.BottleCount != 0)
                return 3;
            try {
                SaveStock({1, 1});
                return 4;
            } catch (const StockIoError& error) {
                return error.code() == 5 ? 0 : 5;
            }
        },
        true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileBytes(stockFileName), before);
    EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
}

} // namespace
