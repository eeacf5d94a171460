// Store-client library folders: the key/value reader and the install folders that become search paths.
#include "grpinfo.h"

#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Checks how store library folders are read from key/value text and turned into search paths. The
// KeyValues tests feed texts to the reader through walk(), which gathers the reported folders in a
// static list. The StorePathsTest cases build install folders in the scratch tree, run the store
// functions and compare the complete list of search paths, so a wrong order or an extra path fails
// as well as a missing one.
std::vector<std::string> &roots()
{
    static std::vector<std::string> r;
    return r;
}
// The callback has no context argument, hence the static list. It stores a copy, so nothing kept
// depends on the text buffer that walk() destroys on return.
void collect(const char *root)
{
    roots().push_back(root);
}

std::vector<std::string> walk(std::string text)
{
    roots().clear();
    // The reader gets a writable buffer and an end pointer. The added zero gives the end pointer a
    // terminator to stand on: for "}" the size becomes 2 and the end is data + 1.
    text.push_back(0);
    KeyValues_ForEachLibraryFolder(text.data(), text.data() + text.size() - 1, collect);
    return roots();
}

using Roots = std::vector<std::string>;

TEST(KeyValues, LibraryFolderTexts)
{
    // The first row expects "1" as well, the value of TimeNextStatsReport: keys inside the block
    // are not examined, so a callback can be handed values that are no folders.
    struct Case
    {
        const char *text;
        Roots roots;
        const char *what;
    } cases[] = {
        {"\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n\t\"1\"\t\"/games/one\"\n\t\"2\"\t\"/games/"
         "two\"\n}\n",
         {"1", "/games/one", "/games/two"},
         "every plain value, in file order"},
        {"\"LibraryFolders\" { \"1\" { \"path\" \"/nested\" } \"2\" \"/flat\" }", {"/flat"}, "block values skipped"},
        {"\"libraryfolders\" { \"1\" \"/x\" }", {}, "the key is case-sensitive"},
        {"\"Other\" { \"1\" \"/a\" } \"LibraryFolders\" { \"1\" \"/b\" }", {"/b"}, "other keys are skipped"},
        {"\"LibraryFolders\" \"text\" \"LibraryFolders\" { \"1\" \"/c\" }", {"/c"}, "a plain value is no block"},
        {"// comment\n\"LibraryFolders\" // more\n{ \"1\" \"/with \\\"quote\\\" in\" }",
         {"/with \"quote\" in"},
         "an escaped quote keeps the quote"},
        {"LibraryFolders { 1 /unquoted }", {"/unquoted"}, "unquoted tokens"},
        {"\"LibraryFolders\" { \"1\" \"/a\" \"2\" { } } \"3\" \"/after\"", {"/a"}, "the block's end ends the walk"},
        {"\"LibraryFolders\" { \"1\"", {}, "a key without a value"},
        {"\"LibraryFolders\" { \"1\" \"/open", {"/open"}, "an unclosed quote ends at the text's end"},
        {"\"LibraryFolders\"", {}, "no block"},
        {"}", {}, "a closing brace first"},
        {"", {}, "empty"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.roots, walk(c.text)) << c.what;
}

TEST(KeyValues, DeepNestingIsSkipped)
{
    // Just one of the many braces is closed, so the "1" pair stays inside the value of "deep" and
    // is not reported. A reader that called itself for each brace would need 100000 nested calls
    // here.
    std::string text = "\"LibraryFolders\" { \"deep\" " + std::string(100000, '{') + " \"1\" \"/x\" }";
    EXPECT_EQ(Roots{}, walk(text));
}

TEST(KeyValues, Tokens)
{
    char text[] = "  // c\n \"a\\\\b\" plain { x } end";
    char *end = text + sizeof(text) - 1;
    char *p = text;
    // One call passes the spaces, the comment and its line end, and stops at the opening quote.
    KeyValues_SkipWhitespace(&p, end);
    // The text holds two backslashes between a and b, an escaped one, and the token keeps one.
    EXPECT_STREQ("a\\b", KeyValues_ReadToken(&p, end));
    KeyValues_SkipWhitespace(&p, end);
    EXPECT_STREQ("plain", KeyValues_ReadToken(&p, end));
    // Passes the whole block { x } in one call; the following read gives "end" without a separate
    // whitespace skip.
    KeyValues_SkipElement(&p, end);
    EXPECT_STREQ("end", KeyValues_ReadToken(&p, end));
    // The end of the text gives an empty string, not a null pointer.
    EXPECT_STREQ("", KeyValues_ReadToken(&p, end)) << "at the end";
}

class StorePathsTest : public ShellTest
{
  protected:
    ConsoleLog log;
    std::vector<std::string> searchPaths()
    {
        std::vector<std::string> paths;
        // An empty string starts the walk and null continues it. The walk begins with the path
        // added last, so inserting at the front restores the order of adding.
        for (const char *p = searchPathNext(""); p; p = searchPathNext(nullptr))
            paths.insert(paths.begin(), p);
        return paths;
    }
    void makeLibrary(const std::string &root)
    {
        tree.mkdirs(root + "/steamapps/common/Brax Ferro 3D/gameroot");
        for (const char *addon : grpStoreAddonFolders)
            tree.mkdirs(root + "/steamapps/common/Brax Ferro 3D/gameroot/addons/" + addon);
        tree.mkdirs(root + "/steamapps/common/Brax Ferro 3D/Brax Ferro 3D.app/drive_c/Program Files/Brax Ferro 3D");
        // Made in both builds although installFolders() expects it in one only, so the GL build is
        // shown to pass over a folder that exists.
        tree.mkdirs(root + "/steamapps/common/Tez/Tez.app/Contents/Resources/Tez.boxer/C.harddisk/TEZ");
    }
    // Has to list the folders of makeLibrary() in the order in which they are searched, each with
    // a closing slash.
    std::vector<std::string> installFolders(const std::string &root)
    {
        std::string r = tree.path(root);
        std::vector<std::string> f = {r + "/steamapps/common/Brax Ferro 3D/gameroot/"};
        for (const char *addon : grpStoreAddonFolders)
            f.push_back(r + "/steamapps/common/Brax Ferro 3D/gameroot/addons/" + addon + "/");
        f.push_back(r + "/steamapps/common/Brax Ferro 3D/Brax Ferro 3D.app/drive_c/Program Files/Brax Ferro 3D/");
#if !THORNVEL_GL
        f.push_back(r + "/steamapps/common/Tez/Tez.app/Contents/Resources/Tez.boxer/C.harddisk/TEZ/");
#endif
        return f;
    }
};

TEST_F(StorePathsTest, SteamFolderThenItsLibrariesThenTheOtherPorts)
{
    makeLibrary("home/.config/Steam");
    makeLibrary("lib1");
    makeLibrary("lib2");
    // The lib3 entry is a block and not a plain value, so the reader skips it and goes on to lib2.
    tree.write("home/.config/Steam/steamapps/libraryfolders.vdf",
               "\"LibraryFolders\"\n{\n\t\"1\"\t\"" + tree.path("lib1") + "\"\n\t\"x\"\t{ \"path\" \"" +
                   tree.path("lib3") + "\" }\n\t\"2\"\t\"" + tree.path("lib2") + "\"\n}\n");
    tree.mkdirs("home/.local/share/Brax Ferro 3D.app/Contents/Resources/Brax Ferro 3D.boxer/C.harddisk");
    tree.mkdirs(std::string("home/.config/") + grpStoreOtherPortFolder);
    tree.mkdirs("home/.config/Quillon");
    Grp_AddStorePaths();
    std::vector<std::string> expected;
    for (const char *root : {"home/.config/Steam", "lib1", "lib2"})
        for (const std::string &f : installFolders(root))
            expected.push_back(f);
    expected.push_back(
        tree.path("home/.local/share/Brax Ferro 3D.app/Contents/Resources/Brax Ferro 3D.boxer/C.harddisk/"));
    expected.push_back(tree.path(std::string("home/.config/") + grpStoreOtherPortFolder) + "/");
    expected.push_back(tree.path("home/.config/Quillon/"));
    EXPECT_EQ(expected, searchPaths());
    EXPECT_NE(std::string::npos, log.take().find("Using " + tree.path("lib2") +
                                                 "/steamapps/common/Brax Ferro 3D/gameroot/ for game data"));
}

TEST_F(StorePathsTest, MissingOrEmptyLibraryFileAddsNothing)
{
    Grp_AddStorePaths();
    EXPECT_TRUE(searchPaths().empty());
    // The second round has the file, but with no bytes in it; writing it also makes the Steam
    // folder, still without any game folders.
    tree.write("home/.config/Steam/steamapps/libraryfolders.vdf", std::string());
    Grp_AddStorePaths();
    EXPECT_TRUE(searchPaths().empty());
    EXPECT_EQ("", log.take()) << "missing folders are not reported";
}

TEST_F(StorePathsTest, AddonFoldersArePrunedForEveryGame)
{
    makeLibrary("lib");
    Grp_AddStoreInstallFolders(tree.path("lib").c_str());
    // Pruning takes no argument and goes by this global, so it is set before the call; TearDown's
    // reset puts it back.
    GameFlags = GAMEFLAG_GT;
    Grp_PruneByGame();
    // More than the addons goes: the app bundle's folder is dropped too, and so is the Tez folder
    // where it was added.
    EXPECT_EQ((std::vector<std::string>{tree.path("lib") + "/steamapps/common/Brax Ferro 3D/gameroot/"}),
              searchPaths());
}

} // namespace
