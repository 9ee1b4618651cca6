/*
 * Checks that the files at the top of a folder are packed into a zip archive, first by calling
 * PackFolder, then through the "/pack" switch that PackMapFiles reads. The archives are read back
 * with python3 and unzip, which the machine must have, so that the result is judged by other
 * programs than the one that wrote it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/PackFolder.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;

class PackFolderTest : public testing::Test {
protected:
  void SetUp() override {
    FDir.WriteFile("Map/settings.ini", "[Map]\r\nZones=3\r\n");
    FDir.WriteFile("Map/Области.txt", "зоны");
    FDir.WriteFile("Map/picture.bmp", std::string(5000, 'p'));
    FDir.WriteFile("Map/.hidden", "not packed");
    FDir.WriteFile("Map/Sub/inner.txt", "not packed either");
  }
  // The parameters are kept for the whole program and would otherwise reach the next test.
  void TearDown() override { SetCommandLineParams({}); }

  // Name and content of every member, as Python's zipfile reads them.
  std::string Listed(const std::string& AArchive) {
    int status = 0;
    // Twelve characters are enough to know each file: the 5000 of picture.bmp show as twelve p's,
    // and settings.ini stops after "Zones".
    const std::string output = RunTool(
        "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
        "[print(i.filename, z.read(i).decode()[:12]) for i in z.infolist()]\" " + AArchive, status);
    EXPECT_EQ(status, 0) << output;
    return output;
  }

  TTempDir FDir;
};

// Members are listed in the order of the archive, so this also fixes that they are packed by name.
// The hidden file and the subfolder must not appear.
const char* const kPacked = "picture.bmp pppppppppppp\nsettings.ini [Map]\r\nZones\nОбласти.txt зоны\n";

TEST_F(PackFolderTest, PacksTheFilesAtTheTopOfTheFolder) {
  FDir.WriteFile("out.zip", "an old archive to be replaced");
  PackFolder(FDir / "Map", FDir / "out.zip");
  EXPECT_EQ(Listed(FDir / "out.zip"), kPacked);
  int status = 0;
  const std::string tested = RunTool("unzip -t " + FDir / "out.zip", status);
  EXPECT_EQ(status, 0) << tested;
  EXPECT_THROW(PackFolder(FDir / "Missing", FDir / "other.zip"), EDirectoryNotFoundException);
  // The missing folder is noticed before an archive is created, so no empty file is left behind.
  EXPECT_FALSE(fs::exists(FDir.Path() / "other.zip"));
}

// A switch without a folder, with an empty one or with a missing one packs nothing. "Map/Sub/.."
// is resolved first, so its archive is Map.zip too.
TEST_F(PackFolderTest, ThePackSwitchPacksAnExistingFolderBesideIt) {
  const struct {
    std::vector<std::string> Params;
    bool Packed;
  } cases[] = {
      {{}, false},
      {{"/pack"}, false},
      {{"/pack", ""}, false},
      {{"/pack", FDir / "Missing"}, false},
      {{"/PACK", FDir / "Map"}, true},
      {{"-x", "/pack", FDir / "Map/"}, true},
      {{"/pack", FDir / "Map/Sub/.."}, true},
  };
  for (const auto& c : cases) {
    const std::string params = JoinStrings(c.Params, " ");
    // An archive left by the case before would pass for one made by this case.
    fs::remove(FDir.Path() / "Map.zip");
    SetCommandLineParams(c.Params);
    EXPECT_EQ(PackMapFiles(), c.Packed) << params;
    EXPECT_EQ(fs::exists(FDir.Path() / "Map.zip"), c.Packed) << params;
    if (c.Packed) {
      EXPECT_EQ(Listed(FDir / "Map.zip"), kPacked) << params;
    }
    // A trailing separator never puts the archive inside the folder.
    EXPECT_FALSE(fs::exists(FDir.Path() / "Map/.zip")) << params;
  }
}

}  // namespace
