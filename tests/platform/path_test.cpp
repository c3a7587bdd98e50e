/*
 * Checks that SplitPath cuts after the last slash and before the last dot behind it, so the dot in
 * "a.b/c" starts no extension and "/f." has the extension ".".
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(SplitPath, GivesFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  for (const Case& c :
       {Case{"dir/sub/dp-0.kiv", "dir/sub/", "dp-0", ".kiv"}, Case{"dp", "", "dp", ""},
        Case{"a.b/c", "a.b/", "c", ""}, Case{"x.tar.gz", "", "x.tar", ".gz"},
        Case{"/f.", "/", "f", "."}, Case{"", "", "", ""}}) {
    const PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

}  // namespace
}  // namespace kiv
