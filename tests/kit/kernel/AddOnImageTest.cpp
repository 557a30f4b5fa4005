/*
 * Loads small add-on libraries and checks the ids, symbols and error codes that come back. Most
 * tests follow one path: load_add_on gives a positive id, get_image_symbol looks something up
 * under it, and unload_add_on ends it. An id is good for one unload, and objects made by an add-on
 * must be deleted before that, since their code lives in the image. Paths that cannot be loaded
 * are built in a temporary folder that is emptied after the test.
 */
#include <AddOnImage.h>

#include <AddOnTesting.h>
#include <MasterTarvoInfo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives a test its own temporary folder and remembers each name put there, so that TearDown can
// remove them.
class BadFiles : public testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real path afterwards.
    std::string pattern = testing::TempDir() + "add-on-image-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern + "/";
  }
  void TearDown() override
  {
    // rmdir removes only an empty folder, so the entries go first. remove also handles links,
    // pipes and empty folders.
    for (const std::string& name : made)
      remove((folder + name).c_str());
    rmdir(folder.c_str());
  }
  std::string Make(const std::string& name, const std::string& content)
  {
    // The stream is a temporary and closes at the end of the statement, so the content is written
    // out before the path is returned.
    std::ofstream(folder + name, std::ios::binary) << content;
    made.push_back(name);
    return folder + name;
  }
  // Only records the name and returns the path; the caller creates the entry itself, as a link or
  // a pipe.
  std::string Made(const std::string& name)
  {
    made.push_back(name);
    return folder + name;
  }

  std::string folder;
  std::vector<std::string> made;
};

} // namespace

TEST(AddOnImage, LoadsALeafNameFromTheAddOnsFolderBesideTheProgram)
{
  const image_id image = load_add_on("ThreeInfos");
  ASSERT_GT(image, 0) << strstatus(image);
  InfoClassFactory factory = FindFactory(image);
  ASSERT_NE(factory, nullptr);
  MasterTarvoInfo* info = factory();
  ASSERT_EQ(info->NumberOfInfos(), 3);
  EXPECT_STREQ(info->Name(2), "Third");
  EXPECT_EQ(info->GetValue(2), 21.0f);
  KeepTexts(*info);
  // The destructor's code is in the add-on, so the object must go while the image is still loaded.
  delete info;
  EXPECT_TRUE(IsMapped(AddOnPath("ThreeInfos")));
  EXPECT_EQ(unload_add_on(image), B_OK);
  EXPECT_FALSE(IsMapped(AddOnPath("ThreeInfos"))) << "the image stayed loaded";
  // The id was used up by the first unload.
  EXPECT_EQ(unload_add_on(image), B_BAD_IMAGE_ID);
}

TEST(AddOnImage, LeafNamesNeverComeFromTheLibrarySearchPath)
{
  // Both load with dlopen's own search; here they name files that the
  // add-on folder does not have.
  EXPECT_EQ(load_add_on("libc.so.6"), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(load_add_on("libstdc++.so.6"), B_ENTRY_NOT_FOUND);
}

TEST(AddOnImage, EachLoadHasItsOwnIdUntilTheLastUnloadRemovesTheImage)
{
  const image_id first = load_add_on("TwoCategories");
  // A leaf name and a full path to the same file must still give two separate ids.
  const image_id second = load_add_on(AddOnPath("TwoCategories").c_str());
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(unload_add_on(first), B_OK);
  // The image has to remain usable through the second id after the first one was unloaded.
  InfoClassFactory factory = FindFactory(second);
  ASSERT_NE(factory, nullptr);
  MasterTarvoInfo* info = factory();
  EXPECT_STREQ(info->Category(1), "Hebrew");
  KeepTexts(*info);
  delete info;
  // The first id is refused although the image it named is still loaded.
  EXPECT_EQ(get_image_symbol(first, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT,
                             reinterpret_cast<void**>(&factory)),
            B_BAD_IMAGE_ID);
  EXPECT_EQ(unload_add_on(second), B_OK);
  EXPECT_FALSE(IsMapped(AddOnPath("TwoCategories")));
}

TEST(AddOnImage, SymbolsComeOnlyFromTheImageItselfAndOfTheKindAskedFor)
{
  struct Case {
    const char* addOn;
    const char* symbol;
    int32 type;
    status_t expected;
  };
  // Each row pairs a symbol with the kind asked for. The factory is code in one add-on and data in
  // another, so asking for the wrong kind must count as missing, while a type of 0 is a bad value.
  const Case cases[] = {
    {"ThreeInfos", "GetInfoClass", B_SYMBOL_TYPE_TEXT, B_OK},
    {"ThreeInfos", "GetInfoClass", B_SYMBOL_TYPE_DATA, B_MISSING_SYMBOL},
    {"ThreeInfos", "NoSuchSymbol", B_SYMBOL_TYPE_TEXT, B_MISSING_SYMBOL},
    {"ThreeInfos", "malloc", B_SYMBOL_TYPE_TEXT, B_MISSING_SYMBOL}, // libc's
    {"ThreeInfos", "GetInfoClass", 0, B_BAD_VALUE},
    {"NoFactory", "GetInfoClass", B_SYMBOL_TYPE_TEXT, B_MISSING_SYMBOL},
    {"NoFactory", "FixtureVersion", B_SYMBOL_TYPE_TEXT, B_OK},
    {"FactoryIsData", "GetInfoClass", B_SYMBOL_TYPE_TEXT, B_MISSING_SYMBOL},
    {"FactoryIsData", "GetInfoClass", B_SYMBOL_TYPE_DATA, B_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.addOn) + " " + c.symbol + " of type " + std::to_string(c.type));
    const image_id image = load_add_on(c.addOn);
    ASSERT_GT(image, 0);
    int untouched = 0;
    // Points at a local variable that no lookup can return, so a failed call that wrote anything,
    // even null, would be noticed.
    void* location = &untouched;
    EXPECT_EQ(get_image_symbol(image, c.symbol, c.type, &location), c.expected);
    if (c.expected == B_OK) {
      EXPECT_NE(location, &untouched);
      EXPECT_NE(location, nullptr);
    } else {
      EXPECT_EQ(location, &untouched) << "set on failure";
    }
    EXPECT_EQ(get_image_symbol(image, nullptr, c.type, &location), B_BAD_VALUE);
    EXPECT_EQ(get_image_symbol(image, c.symbol, c.type, nullptr), B_BAD_VALUE);
    EXPECT_EQ(unload_add_on(image), B_OK);
  }
  void* data = nullptr;
  const image_id image = load_add_on("FactoryIsData");
  ASSERT_EQ(get_image_symbol(image, "GetInfoClass", B_SYMBOL_TYPE_DATA, &data), B_OK);
  EXPECT_EQ(*static_cast<const int*>(data), 42);
  EXPECT_EQ(unload_add_on(image), B_OK);
}

TEST(AddOnImage, InvalidIdsFailCleanly)
{
  // Gives an id that was valid once, to be tried below beside numbers that are zero, negative or
  // very large.
  const image_id unloaded = load_add_on("NoFactory");
  ASSERT_GT(unloaded, 0);
  ASSERT_EQ(unload_add_on(unloaded), B_OK);
  for (image_id image : {0, -1, static_cast<image_id>(B_ENTRY_NOT_FOUND), INT32_MAX, unloaded}) {
    SCOPED_TRACE(image);
    void* location = nullptr;
    EXPECT_EQ(get_image_symbol(image, "GetInfoClass", B_SYMBOL_TYPE_TEXT, &location),
              B_BAD_IMAGE_ID);
    EXPECT_EQ(location, nullptr);
    EXPECT_EQ(unload_add_on(image), B_BAD_IMAGE_ID);
  }
}

TEST_F(BadFiles, GiveANegativeIdAndNoCrash)
{
  ASSERT_EQ(mkdir((folder + "folder").c_str(), 0755), 0);
  // Recorded by hand because mkdir needs the path before the name is added to the list.
  made.push_back("folder");
  ASSERT_EQ(symlink((folder + "nowhere").c_str(), Made("broken").c_str()), 0);
  ASSERT_EQ(mkfifo(Made("pipe").c_str(), 0644), 0);
  std::string library;
  std::ifstream(AddOnPath("ThreeInfos"), std::ios::binary) >> std::noskipws >> library;
  // The longest name a folder entry may have, 255 bytes on Linux; one more letter must give
  // B_NAME_TOO_LONG.
  const std::string longest(NAME_MAX, 'n');

  struct Case {
    const char* name;
    std::string path;
    status_t expected;
  };
  const Case cases[] = {
    {"a folder", folder + "folder", B_IS_A_DIRECTORY},
    {"an empty file", Make("empty", ""), B_NOT_AN_EXECUTABLE},
    {"a text file", Make("text", "GetInfoClass\nis not here\n"), B_NOT_AN_EXECUTABLE},
    {"half a library", Make("half", library.substr(0, library.size() / 2)),
     B_NOT_AN_EXECUTABLE},
    {"a file named with 255 bytes", Make(longest, "text\n"), B_NOT_AN_EXECUTABLE},
    {"a name of 256 bytes", folder + longest + "n", B_NAME_TOO_LONG},
    {"a broken symbolic link", folder + "broken", B_ENTRY_NOT_FOUND},
    {"a missing file", folder + "missing", B_ENTRY_NOT_FOUND},
    {"a named pipe, which must not block", folder + "pipe", B_BAD_VALUE},
    {"a leaf name of 255 bytes", longest, B_ENTRY_NOT_FOUND},
    {"a leaf name of 256 bytes", longest + "n", B_NAME_TOO_LONG},
    {"the add-on folder itself", ".", B_IS_A_DIRECTORY},
    {"the program's folder", "..", B_IS_A_DIRECTORY},
    {"an empty name", "", B_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The exact error is compared, so a path refused for the wrong reason fails too.
    EXPECT_EQ(load_add_on(c.path.c_str()), c.expected) << c.path;
  }
  EXPECT_EQ(load_add_on(nullptr), B_BAD_VALUE);

  // The library without a factory loads; only the lookup fails.
  const image_id image = load_add_on("NoFactory");
  ASSERT_GT(image, 0);
  void* factory = nullptr;
  EXPECT_EQ(get_image_symbol(image, "GetInfoClass", B_SYMBOL_TYPE_TEXT, &factory),
            B_MISSING_SYMBOL);
  EXPECT_EQ(unload_add_on(image), B_OK);

  // A link to a library is followed.
  ASSERT_EQ(symlink(AddOnPath("ThreeInfos").c_str(), Made("link").c_str()), 0);
  // Loaded through the link's own path, so the link must lead to the library it names.
  const image_id linked = load_add_on((folder + "link").c_str());
  EXPECT_GT(linked, 0);
  EXPECT_EQ(unload_add_on(linked), B_OK);
}

// Even threads share one add-on and odd ones the other, so four threads at a time load and unload
// the same image, 40 times each.
TEST(AddOnImage, ManyThreadsLoadLookUpAndUnload)
{
  // The threads only count what went wrong; the sum is compared once all of them have been joined.
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&failures, t] {
      const char* addOn = t % 2 == 0 ? "ThreeInfos" : "TwoCategories";
      for (int i = 0; i < 40; ++i) {
        const image_id image = load_add_on(addOn);
        void* factory = nullptr;
        if (image <= 0
            || get_image_symbol(image, "GetInfoClass", B_SYMBOL_TYPE_TEXT, &factory) != B_OK
            || unload_add_on(image) != B_OK)
          ++failures;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures, 0);
}
