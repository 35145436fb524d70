// Whether a save folder can take recordings, asked of real places.
#include "record/WritableFolder.h"
#include "support/Immutable.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::test {
namespace {

TEST(WritableFolder, OnlyAFolderThatTakesFilesIsWritable)
{
    TempFolder folder;
    const fs::path file = folder.path() / "notes.txt";
    // The temporary stream closes at the end of this statement, so the file exists with its byte
    // before the cases are tried.
    std::ofstream(file) << "x";
    struct Case {
        fs::path folder;
        bool writable;
    };
    for (const Case& c : {Case{folder.path(), true}, Case{folder.path() / ".", true}, Case{file, false},
                          Case{file / "sub", false}, Case{folder.path() / "missing", false}}) {
        EXPECT_EQ(canWriteIn(c.folder.string()), c.writable) << c.folder;
    }

    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    const Immutable immutable(locked);
    // Stands after the plain cases, so they have been checked already where the test has to stop
    // here.
    SKIP_WITHOUT_IMMUTABLE(immutable);
    // Root passes over permission bits, so taking away the write permission would not lock the
    // folder for it.
    EXPECT_FALSE(canWriteIn(locked.string())) << "not even for root";
}

}  // namespace
}  // namespace varnok::test
