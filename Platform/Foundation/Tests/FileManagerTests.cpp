/*
 * Runs the file layer against real files below the test home: listing, creating, moving, atomic
 * writes, file handles and the helpers that keep files private to their owner. One fixture makes a
 * root folder before each test and turns short names into paths in it; several tests compare the
 * full listing of that folder, so it has to start empty. Failures are checked in two layers, the
 * Cocoa code on the outside and the POSIX error beneath it. The private-file tests set umask and
 * modes themselves, so that the results do not depend on the surroundings.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <functional>
#include <cerrno>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/Foundation/FileHandle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

namespace {
class FileManagerTest : public ::testing::Test {
protected:
    FileManager& fm = FileManager::defaultManager();
    std::string root = quelmo::test::testHome() + "/files";

    void SetUp() override { ASSERT_TRUE(fm.createDirectory(root, true).ok()); }
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    // A fatal assertion in a helper leaves only the helper, not the test. Callers therefore wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop there as well.
    void write(const std::string& relative, std::string_view text) {
        ASSERT_TRUE(fm.writeAtomically(at(relative), text).ok()) << relative;
    }
    // On failure returns the error text in angle brackets, so a comparison with the expected
    // contents fails and shows the reason.
    std::string read(const std::string& relative) const {
        auto text = fm.stringContentsOfFile(at(relative));
        if (text) return text.value();
        // Appended, not "<" + text: GCC 12 at -O3 takes "literal" + std::string&& for an
        // oversized copy (a false -Wstringop-overflow).
        std::string failure = "<";
        failure += text.error()->localizedDescription();
        failure += '>';
        return failure;
    }
};

// Checks both layers of a file error and the path it names. The null checks are fatal because the
// lines after them dereference the pointers.
void expectFileError(const ErrorPtr& error, long code, int posix, const std::string& path) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(error->code(), code);
    EXPECT_EQ(error->userInfo().at("NSFilePath"), path);
    ASSERT_NE(error->underlyingError(), nullptr);
    EXPECT_EQ(error->underlyingError()->domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(error->underlyingError()->code(), posix);
}

void setModificationTime(const std::string& path, time_t seconds) {
    // The first entry is the access time and the second the modification time. AT_SYMLINK_NOFOLLOW
    // applies them to a link itself, not to its target.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}
}  // namespace

TEST_F(FileManagerTest, ListsEntriesSortedByNameAndSkipsHiddenOnesWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(write("b.txt", "bb"));
    ASSERT_NO_FATAL_FAILURE(write("a.txt", "a"));
    ASSERT_NO_FATAL_FAILURE(write(".hidden", "h"));
    ASSERT_NO_FATAL_FAILURE(write("_z", ""));
    ASSERT_TRUE(fm.createDirectory(at("C"), false).ok());
    ASSERT_NO_FATAL_FAILURE(write("C/inner.txt", "not listed"));
    auto all = fm.contentsOfDirectory(root);
    ASSERT_TRUE(all.ok());
    // Sorted by byte value and not by alphabet: '.' is 46, 'C' 67, '_' 95 and 'a' 97. The file
    // inside C is missing because a listing does not descend.
    EXPECT_EQ(all.value(), (std::vector<std::string>{".hidden", "C", "_z", "a.txt", "b.txt"}));
    auto visible = fm.contentsOfDirectory(root, true);
    ASSERT_TRUE(visible.ok());
    EXPECT_EQ(visible.value(), (std::vector<std::string>{"C", "_z", "a.txt", "b.txt"}));
}

TEST_F(FileManagerTest, ListingWithAttributesGivesTypesSizesAndModificationDates) {
    ASSERT_NO_FATAL_FAILURE(write("data.bin", "12345"));
    ASSERT_NO_FATAL_FAILURE(write(".secret", "x"));
    ASSERT_TRUE(fm.createDirectory(at("folder"), false).ok());
    // The target is relative, so it is resolved from the folder that holds the link.
    ASSERT_EQ(::symlink("data.bin", at("link").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(setModificationTime(at("data.bin"), 1700000000));
    // Set once the folder is finished: adding an entry to it later would move its modification
    // time again.
    ASSERT_NO_FATAL_FAILURE(setModificationTime(at("folder"), 1600000000));
    auto entries = fm.contentsOfDirectoryWithAttributes(root, true);
    ASSERT_TRUE(entries.ok());
    // Five letters of data, a folder and a link remain once the hidden file is skipped, and
    // sorting by name fixes the indices used below.
    ASSERT_EQ(entries->size(), 3u);
    const auto& file = entries.value()[0];
    EXPECT_EQ(file.name, "data.bin");
    EXPECT_EQ(file.path, at("data.bin"));
    EXPECT_EQ(file.attributes.type, FileAttributeType::typeRegular);
    EXPECT_EQ(file.attributes.size, 5u);
    EXPECT_EQ(file.attributes.modificationDate, Date::withTimeIntervalSince1970(1700000000));
    EXPECT_EQ(entries.value()[1].attributes.type, FileAttributeType::typeDirectory);
    EXPECT_EQ(entries.value()[1].attributes.modificationDate, Date::withTimeIntervalSince1970(1600000000));
    EXPECT_EQ(entries.value()[2].name, "link");
    EXPECT_EQ(entries.value()[2].attributes.type, FileAttributeType::typeSymbolicLink);

    // Asking for a single item does not follow a link either: the answer describes the link,
    // although its target is a regular file.
    auto linkTarget = fm.attributesOfItem(at("link"));
    ASSERT_TRUE(linkTarget.ok());
    EXPECT_EQ(linkTarget->type, FileAttributeType::typeSymbolicLink);
}

TEST_F(FileManagerTest, ReadsOfMissingItemsFailWithCocoaAndPosixErrors) {
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.contentsOfDirectory(at("missing")).error(), NSFileReadNoSuchFileError, ENOENT, at("missing")));
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.attributesOfItem(at("missing")).error(), NSFileReadNoSuchFileError, ENOENT, at("missing")));
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.contentsOfFile(at("missing")).error(), NSFileReadNoSuchFileError, ENOENT, at("missing")));
    ASSERT_TRUE(fm.createDirectory(at("dir"), false).ok());
    // A folder exists but cannot be read as a file, so the failure is the general read error with
    // EISDIR beneath it, not "no such file".
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.stringContentsOfFile(at("dir")).error(), NSFileReadUnknownError, EISDIR, at("dir")));
    EXPECT_FALSE(fm.fileExists(at("missing")));
}

TEST_F(FileManagerTest, CreatesFoldersWithAndWithoutIntermediates) {
    bool isDirectory = false;
    ASSERT_TRUE(fm.createDirectory(at("a/b/c"), true).ok());
    EXPECT_TRUE(fm.fileExists(at("a/b/c"), isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_TRUE(fm.createDirectory(at("a/b/c/"), true).ok()) << "an existing folder is no error";

    // Without intermediates the missing parent is an error. Creating counts as writing, so the
    // code differs from the one that a failed read gives for the same ENOENT.
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.createDirectory(at("x/y"), false).error(), NSFileNoSuchFileError, ENOENT, at("x/y")));
    // An existing folder is accepted only when intermediates are asked for; without them it is an
    // error.
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.createDirectory(at("a/b"), false).error(), NSFileWriteFileExistsError, EEXIST, at("a/b")));
    ASSERT_NO_FATAL_FAILURE(write("plain", "p"));
    // Even with intermediates, a plain file in the folder's place is refused.
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.createDirectory(at("plain"), true).error(), NSFileWriteFileExistsError, EEXIST, at("plain")));
    // The variable still holds true from the earlier call, so the false below must have been
    // written by this one.
    EXPECT_TRUE(fm.fileExists(at("plain"), isDirectory));
    EXPECT_FALSE(isDirectory);
}

TEST_F(FileManagerTest, RemovesFilesLinksAndWholeTrees) {
    ASSERT_TRUE(fm.createDirectory(at("tree/deep/er"), true).ok());
    ASSERT_NO_FATAL_FAILURE(write("tree/one", "1"));
    ASSERT_NO_FATAL_FAILURE(write("tree/deep/.two", "2"));
    ASSERT_NO_FATAL_FAILURE(write("tree/deep/er/three", "3"));
    ASSERT_NO_FATAL_FAILURE(write("keep", "k"));
    // Points out of the tree by a full path. A removal that followed links would delete the kept
    // file too.
    ASSERT_EQ(::symlink(at("keep").c_str(), at("tree/link-to-keep").c_str()), 0);

    ASSERT_TRUE(fm.removeItem(at("tree")).ok());
    EXPECT_FALSE(fm.fileExists(at("tree")));
    EXPECT_EQ(read("keep"), "k") << "a link's target survives";
    ASSERT_TRUE(fm.removeItem(at("keep")).ok());
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.removeItem(at("keep")).error(), NSFileNoSuchFileError, ENOENT, at("keep")));
}

TEST_F(FileManagerTest, MovesAndCopiesButNeverOverwrite) {
    ASSERT_NO_FATAL_FAILURE(write("source", "S"));
    ASSERT_NO_FATAL_FAILURE(write("taken", "T"));
    // When the destination is taken, the error names the destination. Further down, where the
    // source is missing, it names the source.
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.moveItem(at("source"), at("taken")).error(), NSFileWriteFileExistsError, EEXIST, at("taken")));
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.copyItem(at("source"), at("taken")).error(), NSFileWriteFileExistsError, EEXIST, at("taken")));
    // A refused move or copy must leave both files as they were.
    EXPECT_EQ(read("source"), "S");
    EXPECT_EQ(read("taken"), "T");

    ASSERT_TRUE(fm.moveItem(at("source"), at("moved")).ok());
    EXPECT_FALSE(fm.fileExists(at("source")));
    EXPECT_EQ(read("moved"), "S");
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.moveItem(at("source"), at("again")).error(), NSFileNoSuchFileError, ENOENT, at("source")));
    ASSERT_TRUE(fm.createDirectory(at("dir/sub"), true).ok());
    ASSERT_NO_FATAL_FAILURE(write("dir/sub/file", "F"));
    ASSERT_TRUE(fm.copyItem(at("dir"), at("copy")).ok());
    EXPECT_EQ(read("copy/sub/file"), "F");
    EXPECT_EQ(read("dir/sub/file"), "F");
}

TEST_F(FileManagerTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaries) {
    ASSERT_NO_FATAL_FAILURE(write("doc.plist", "first version, longer"));
    // An atomic write puts a new file in place of the old one, so the mode has to be carried over;
    // this one differs from the usual mode of a new file.
    ASSERT_EQ(::chmod(at("doc.plist").c_str(), 0600), 0);
    // Shorter than the first version, so any rest of the old text would be noticed.
    ASSERT_NO_FATAL_FAILURE(write("doc.plist", "second"));
    EXPECT_EQ(read("doc.plist"), "second");
    struct stat st;
    ASSERT_EQ(::stat(at("doc.plist").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file's mode is kept";
    // Hidden entries are listed as well here, so a temporary file with a leading dot would be
    // seen.
    EXPECT_EQ(fm.contentsOfDirectory(root).value(), std::vector<std::string>{"doc.plist"});

    // Includes a zero byte, which would cut the contents short if they were handled as a C string.
    const Data bytes{0, 1, 2, 255};
    ASSERT_TRUE(fm.writeAtomically(at("bytes"), bytes).ok());
    EXPECT_EQ(fm.contentsOfFile(at("bytes")).value(), bytes);

    // The error must name the path that the caller gave, not that of a temporary file.
    expectFileError(fm.writeAtomically(at("no/folder/file"), "x").error(), NSFileNoSuchFileError, ENOENT,
                    at("no/folder/file"));
}

// A pid that names no running process: a child that has ended and been reaped.
pid_t endedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Reaping matters: a child that has ended but has not been waited for still occupies its pid
    // and would look like a live process.
    return child;
}

TEST_F(FileManagerTest, AtomicWritesRemoveTemporariesThatKilledProcessesLeft) {
    const std::string gone = std::to_string(endedProcess());
    // The parent is a process that is surely running and is not this one, so its left-overs stand
    // for a write still in progress elsewhere.
    const std::string alive = std::to_string(::getppid());
    // One case for each of the two ways to write atomically, which name their temporaries
    // differently: the first appends ".tmp-", the pid and a number to the file name; the second
    // puts a dot in front and appends the pid and a suffix. The three names are a left-over of an
    // ended process, one of a live process, and one that belongs to another file.
    struct Case {
        std::string file;
        std::function<void(const std::string&)> write;
        std::string stale, running, foreign;
    } cases[] = {
        {"data.plist", [](const std::string& path) { ASSERT_TRUE(Data(std::string_view("x")).writeToFile(path, true).ok()); },
         "data.plist.tmp-" + gone + "-17", "data.plist.tmp-" + alive + "-17", "other.plist.tmp-" + gone + "-17"},
        {"store.archive", [&](const std::string& path) { ASSERT_TRUE(fm.writeAtomically(path, "x").ok()); },
         ".store.archive." + gone + "-aB3dEf", ".store.archive." + alive + "-aB3dEf", ".other." + gone + "-aB3dEf"},
    };
    for (const auto& c : cases) {
        // The fixture's helper writes atomically too, but each time to the left-over's own name,
        // so planting one does not clear away the others.
        for (const auto& name : {c.stale, c.running, c.foreign}) write(name, "left over");
        // This is the function of the case, which writes the real file and is expected to clear
        // its stale temporaries on the way.
        c.write(at(c.file));
        EXPECT_FALSE(fm.fileExists(at(c.stale))) << c.stale;
        EXPECT_TRUE(fm.fileExists(at(c.running))) << "another process may still be writing " << c.running;
        EXPECT_TRUE(fm.fileExists(at(c.foreign))) << "only the file's own temporaries go " << c.foreign;
        EXPECT_EQ(read(c.file), "x");
    }
}

TEST_F(FileManagerTest, ReadersNeverSeeAPartialFileDuringAtomicWrites) {
    // The two versions differ in both letter and length, so a mixture or a shortened copy equals
    // neither.
    const std::string a(200000, 'a');
    const std::string b(70000, 'b');
    ASSERT_NO_FATAL_FAILURE(write("shared", a));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        // Goes on until at least one read has been made, so the test cannot pass without reading
        // if the writes finish first.
        while (!done.load() || reads.load() == 0) {
            auto content = fm.stringContentsOfFile(at("shared"));
            // A failed read counts as torn too: the name has to lead to a complete file at every
            // moment, even while it is being replaced.
            if (!content.ok() || (content.value() != a && content.value() != b)) torn.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    // The file starts with a, i = 0 writes b and i = 1 writes a again, so each write changes the
    // contents.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(fm.writeAtomically(at("shared"), i % 2 ? a : b).ok());
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(fm.contentsOfDirectory(root).value(), std::vector<std::string>{"shared"});
}

TEST(FileErrors, MapPosixErrorsToTheCocoaCodesOfReadsAndWrites) {
    struct Case {
        FileOperationKind kind;
        int posix;
        long code;
    };
    // The same POSIX error gives different codes for reads and writes: ENOENT becomes 260 or 4,
    // EACCES 257 or 513. A read-only file system shares 513 with missing permission, and EIO gets
    // the general codes 256 and 512.
    const Case cases[] = {
        {FileOperationKind::read, ENOENT, 260},  {FileOperationKind::read, EACCES, 257},
        {FileOperationKind::read, EIO, 256},     {FileOperationKind::write, ENOENT, 4},
        {FileOperationKind::write, EACCES, 513}, {FileOperationKind::write, EROFS, 513},
        {FileOperationKind::write, EEXIST, 516}, {FileOperationKind::write, ENOSPC, 640},
        {FileOperationKind::write, EIO, 512},
    };
    for (const auto& c : cases) {
        auto error = fileError(c.kind, c.posix, "/some/where/file.txt");
        EXPECT_EQ(error->code(), c.code) << c.posix;
        EXPECT_EQ(error->underlyingError()->code(), c.posix);
        // The description quotes only the last part of the path, in curly quotation marks.
        EXPECT_NE(error->localizedDescription().find("\u201cfile.txt\u201d"), std::string::npos)
            << error->localizedDescription();
    }
}

TEST_F(FileManagerTest, FileHandleAppendsAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(write("log.txt", "one\n"));
    auto handle = FileHandle::forWritingAtPath(at("log.txt"));
    ASSERT_NE(handle, nullptr);
    // "one" and its line break are 4 bytes, so the end lies at offset 4, and the next write starts
    // there.
    EXPECT_EQ(handle->seekToEnd().value(), 4u);
    ASSERT_TRUE(handle->write("two\n").ok());
    ASSERT_TRUE(handle->close().ok());
    // A closed handle refuses to write, while closing it again is no error. The contents read back
    // below confirm that nothing of the late text arrived.
    EXPECT_FALSE(handle->write("late\n").ok());
    EXPECT_TRUE(handle->close().ok());
    EXPECT_EQ(read("log.txt"), "one\ntwo\n");

    auto update = FileHandle::forUpdatingAtPath(at("log.txt"));
    ASSERT_NE(update, nullptr);
    // Offset 4 is the first letter of the second line. Three bytes are overwritten and the line
    // break stays, which leaves the offset at 7; reading the whole file therefore needs the seek
    // back to 0, and ends at 8.
    ASSERT_TRUE(update->seek(4).ok());
    ASSERT_TRUE(update->write("TWO").ok());
    ASSERT_TRUE(update->seek(0).ok());
    auto bytes = update->readToEnd();
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->toString(), "one\nTWO\n");
    EXPECT_EQ(update->offset().value(), 8u);
}

TEST_F(FileManagerTest, FileHandlesOpenOnlyExistingFiles) {
    EXPECT_EQ(FileHandle::forWritingAtPath(at("absent")), nullptr);
    EXPECT_EQ(FileHandle::forUpdatingAtPath(at("absent")), nullptr);
    EXPECT_EQ(FileHandle::forReadingAtPath(root), nullptr) << "a folder is no file";
    // Trying to open a missing file for writing must not create it.
    EXPECT_FALSE(fm.fileExists(at("absent")));
}

TEST_F(FileManagerTest, FileSystemAttributesGiveSizeAndFreeSpace) {
    auto attributes = fm.attributesOfFileSystem(root);
    ASSERT_TRUE(attributes.ok());
    EXPECT_GT(attributes->systemSize, 0u);
    EXPECT_LE(attributes->systemFreeSize, attributes->systemSize);
    ASSERT_NO_FATAL_FAILURE(expectFileError(fm.attributesOfFileSystem(at("missing")).error(), NSFileReadNoSuchFileError, ENOENT, at("missing")));
}

TEST(TemporaryFileName, NamesAFreshPathInTheSandboxTmpFolder) {
    auto& fm = FileManager::defaultManager();
    auto first = fm.temporaryFileName("upload-");
    auto second = fm.temporaryFileName("upload-");
    EXPECT_NE(first, second);
    auto folder = Sandbox::temporaryDirectory() + "/upload-";
    // rfind with position 0 tests for a prefix. After the prefix come 32 more characters, which
    // set the two names apart.
    EXPECT_EQ(first.rfind(folder, 0), 0u) << first;
    EXPECT_EQ(first.size(), folder.size() + 32);
    // Only a name is made; creating the file is left to the caller.
    EXPECT_FALSE(fm.fileExists(first));
}

// The private-file helpers, which everything the application keeps in the home is made with.
class PrivateFilesTest : public ::testing::Test {
protected:
    // Gives the mode as four octal digits, or "missing" when there is no such item. lstat looks at
    // a link itself, and the mask 07777 keeps the set-id and sticky bits, so a stray one would
    // fail the comparison.
    static std::string modeOf(const std::string& path) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return "missing";
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return text;
    }
    static std::string at(const std::string& relative) { return quelmo::test::testHome() + "/private/" + relative; }
};

// A umask that would leave folders unreadable to their owner and files readable by all:
// the modes are set, not asked for.
TEST_F(PrivateFilesTest, FoldersAre0700AndFilesAre0600WhateverTheUmask) {
    // With 0 nothing is held back, so others would get whatever a careless create call allows.
    // With 0277 a folder asked for as 0700 would come out as 0500 and a file asked for as 0600 as
    // 0400, unless the mode is set afterwards.
    for (mode_t umask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(umask);
        // A folder for each round, named after the decimal value: u0, u18 and u191.
        const std::string folder = at("u" + std::to_string(umask));
        const auto previous = ::umask(umask);
        ASSERT_TRUE(createPrivateDirectory(folder + "/a/b").ok());
        ASSERT_TRUE(writePrivateFile(folder + "/a/b/written", "bytes").ok());
        ASSERT_TRUE(makeFilePrivate(folder + "/a/b/created", true).ok());
        // The first append has to create the file and the second to extend it, both under the same
        // umask.
        ASSERT_TRUE(appendToPrivateFile(folder + "/a/b/appended", "one ").ok());
        ASSERT_TRUE(appendToPrivateFile(folder + "/a/b/appended", "two").ok());
        // The descriptor is checked only after the old umask is back, because the umask holds for
        // the whole process and would affect whatever is created next.
        const int fd = openPrivateFile(folder + "/a/b/opened", O_RDWR);
        ::umask(previous);
        ASSERT_GE(fd, 0);
        ::close(fd);
        // The empty entry is the top folder: every level that had to be created gets the private
        // mode, not just the last one.
        for (const char* path : {"", "/a", "/a/b"}) EXPECT_EQ(modeOf(folder + path), "0700") << path;
        for (const char* name : {"written", "created", "appended", "opened"})
            EXPECT_EQ(modeOf(folder + "/a/b/" + name), "0600") << name;
        EXPECT_EQ(Data::contentsOfFile(folder + "/a/b/written").value().toString(), "bytes");
        EXPECT_EQ(Data::contentsOfFile(folder + "/a/b/appended").value().toString(), "one two");
    }
}

TEST_F(PrivateFilesTest, WhatExistsIsClosedToOthersAndKeepsItsContents) {
    const std::string folder = at("existing");
    std::filesystem::create_directories(folder + "/inner");
    for (const char* name : {"kept", "rewritten", "rewritten-soon", "extended"})
        std::ofstream(folder + "/" + name) << "old " << name;
    // The starting modes are set explicitly, because those of newly made items depend on the
    // umask.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((folder + "/inner").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((folder + "/kept").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((folder + "/rewritten").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((folder + "/rewritten-soon").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((folder + "/extended").c_str(), 0644), 0);

    // The folder is there already, so the call only closes it to others; its parent keeps 0755.
    ASSERT_TRUE(createPrivateDirectory(folder + "/inner").ok());
    ASSERT_TRUE(makeFilePrivate(folder + "/kept", false).ok());
    ASSERT_TRUE(writePrivateFile(folder + "/rewritten", "new").ok());
    // Flushed later, the file is replaced all the same before the write returns.
    ASSERT_TRUE(writePrivateFile(folder + "/rewritten-soon", "new soon", PrivateFileFlush::soon).ok());
    ASSERT_TRUE(appendToPrivateFile(folder + "/extended", ", new line").ok());
    EXPECT_TRUE(makeFilePrivate(folder + "/absent", false).ok()) << "a missing file is no error";

    EXPECT_EQ(modeOf(folder + "/inner"), "0700");
    EXPECT_EQ(modeOf(folder), "0755") << "a folder above the one asked for keeps its mode";
    EXPECT_EQ(modeOf(folder + "/kept"), "0600");
    EXPECT_EQ(Data::contentsOfFile(folder + "/kept").value().toString(), "old kept");
    EXPECT_EQ(modeOf(folder + "/rewritten"), "0600");
    EXPECT_EQ(Data::contentsOfFile(folder + "/rewritten").value().toString(), "new");
    EXPECT_EQ(modeOf(folder + "/rewritten-soon"), "0600");
    EXPECT_EQ(Data::contentsOfFile(folder + "/rewritten-soon").value().toString(), "new soon");
    EXPECT_EQ(modeOf(folder + "/extended"), "0600");
    EXPECT_EQ(Data::contentsOfFile(folder + "/extended").value().toString(), "old extended, new line");
    // Without the create flag, a missing file is left missing, although the call reports success.
    EXPECT_EQ(modeOf(folder + "/absent"), "missing");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    // The five are inner, kept, rewritten, rewritten-soon and extended.
    EXPECT_EQ(entries, 5u) << "no temporary file is left beside the rewritten ones";
}

TEST_F(PrivateFilesTest, SomethingElseInTheWayFailsAndKeepsItsMode) {
    const std::string folder = at("others");
    ASSERT_TRUE(createPrivateDirectory(folder).ok());
    std::ofstream(folder + "/file") << "x";
    ASSERT_EQ(::chmod((folder + "/file").c_str(), 0644), 0);
    std::filesystem::create_directory(folder + "/folder");
    ASSERT_EQ(::chmod((folder + "/folder").c_str(), 0755), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a helper that just
    // opened the path could hang here.
    ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0644), 0);

    EXPECT_FALSE(createPrivateDirectory(folder + "/file").ok());
    // A path that runs through a plain file cannot be made into folders either.
    EXPECT_FALSE(createPrivateDirectory(folder + "/file/below").ok());
    for (bool create : {false, true}) {
        EXPECT_FALSE(makeFilePrivate(folder + "/folder", create).ok()) << create;
        // A pipe fails at once rather than waiting for a writer.
        EXPECT_FALSE(makeFilePrivate(folder + "/pipe", create).ok()) << create;
    }
    // Writing does not create the missing parent folder; that has to be done beforehand.
    EXPECT_FALSE(writePrivateFile(folder + "/missing/file", "x").ok());
    // The refused calls must not have tightened anything: what kind of item is in the way has to
    // be settled before its mode is changed.
    EXPECT_EQ(modeOf(folder + "/file"), "0644");
    EXPECT_EQ(modeOf(folder + "/folder"), "0755");
    EXPECT_EQ(modeOf(folder + "/pipe"), "0644");
}
