// Paths of scripts resolved through the system-services interface, and the array element
// fetchers over them.

#include "script/file_paths.h"

#include "exec_test_support.h"
#include "file_services.h"

namespace {

using FilePathTest = ExecTest;

// Answers the text "<fails>" in place of a path when resolving reports false, so that a failure
// compares like any other result. On success the reference in out is owned here and is released
// once its text has been copied.
std::string Resolve(const char *path) {
    Held<QKString> in(Str(path));
    QKStringRef out = nullptr;
    if (!QKExecResolvePath(in.get(), out))
        return "<fails>";
    std::string text = Native(out);
    QKValueRelease(out);
    return text;
}

TEST_F(FilePathTest, WithoutServicesOnlyAbsolutePathsResolve) {
    // The relative path below is expected to fail only because no services are installed to supply
    // a current folder; the assert ends the test if some still are.
    ASSERT_EQ(QKSystemGetServices(), nullptr);
    EXPECT_EQ(Resolve("/a/./b//c/../d"), "/a/b/d");
    EXPECT_EQ(Resolve("C:/x/../y"), "C:/y");
    EXPECT_EQ(Resolve("relative/path"), "<fails>");
}

// Native paths with "\", a current folder of "C:\work" for relative ones.
class PathServices : public QKTestFileServices {
public:
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override { return Swap(path, '/', '\\', r_native); }
    bool pathFromNative(QKStringRef native, QKStringRef &r_path) override { return Swap(native, '\\', '/', r_path); }
    bool resolvePath(QKStringRef native, QKStringRef &r_path) override {
        resolved++;
        // A drive shows as ":" in second place. The length is checked first, since a shorter path
        // has no character at index 1.
        if (QKStringGetLength(native) >= 2 && QKStringGetCharAtIndex(native, 1) == ':')
            return QKStringCopy(native, r_path);
        // The dots are left in: "docs\..\notes.txt" becomes "C:\work\docs\..\notes.txt", and the
        // folding to "C:/work/notes.txt" is up to the code under test.
        return QKStringFormat(r_path, "C:\\work\\%@", native);
    }
    int resolved = 0;

private:
    static bool Swap(QKStringRef text, char16_t from, char16_t to, QKStringRef &r_out) {
        QKStringRef copy;
        if (!QKStringMutableCopy(text, copy))
            return false;
        bool ok = QKStringFindAndReplaceChar(copy, from, to, kQKStringOptionExact);
        return ok && QKStringCopyAndRelease(copy, r_out);
    }
};

TEST_F(FilePathTest, ServicesResolveRelativePaths) {
    PathServices services;
    QKSystemSetServices(&services);
    EXPECT_EQ(Resolve("docs/../notes.txt"), "C:/work/notes.txt");
    EXPECT_EQ(Resolve("D:/data/./x"), "D:/data/x");
    // One call for each path: the absolute "D:/data/./x" goes through resolvePath as well.
    EXPECT_EQ(services.resolved, 2);

    QKExecutionContext context;
    Held<QKArray> options;
    ASSERT_TRUE(QKArrayCreateMutable(options.out()));
    Held<QKName> file(Name("file")), files(Name("files")), missing(Name("none"));
    // The list element separates its paths by newlines, so the second text holds two, "b" and
    // "sub/c".
    Held<QKString> one(Str("a.txt")), two(Str("b\nsub/c"));
    ASSERT_TRUE(QKArrayStoreValue(options.get(), false, file.get(), one.get()));
    ASSERT_TRUE(QKArrayStoreValue(options.get(), false, files.get(), two.get()));
    Held<QKString> path;
    ASSERT_TRUE(context.copyArrayElementAsFilePath(options.get(), file.get(), false, path.out()));
    EXPECT_EQ(Native(path.get()), "C:/work/a.txt");
    Held<QKArray> paths;
    ASSERT_TRUE(context.copyArrayElementAsFilePathList(options.get(), files.get(), false, paths.out()));
    ASSERT_EQ(QKArrayGetCount(paths.get()), 2u);
    QKValueRef second;
    // Array indexes count from 1, so index 2 is the last of the two paths.
    ASSERT_TRUE(QKArrayFetchValueAtIndex(paths.get(), 2, second));
    EXPECT_EQ(Native(static_cast<QKStringRef>(second)), "C:/work/sub/c");
    ASSERT_TRUE(context.copyOptionalArrayElementAsFilePath(options.get(), missing.get(), false, path.out()));
    EXPECT_EQ(path.get(), kQKEmptyString);
    ASSERT_TRUE(context.copyOptionalArrayElementAsFilePathList(options.get(), missing.get(), false, paths.out()));
    EXPECT_EQ(paths.get(), kQKEmptyArray);
    // The global holds a pointer to the local services object, so it is cleared before that object
    // goes out of scope.
    QKSystemSetServices(nullptr);
}

} // namespace
