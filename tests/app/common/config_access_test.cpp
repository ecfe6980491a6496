/*
 * Tests the guard around the program's shared wxConfigBase object. It hands out whichever object
 * is installed and yields nothing once none is, rather than letting wx build a default one. While
 * alive it holds a recursive lock, and FlushConfig turns a full disk into a readable error with
 * advice.
 */
#include "app/common/config_access.h"

#include "app/common/paths.h"
#include "app/common/shared_config_file.h"
#include "full_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include <thread>

TEST(ConfigAccess, UninstalledConfigurationIsNeverCreatedOnDemand) {
  auto* config = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
  // InstallConfig returns the object it replaces; deleting that leaves this config as the only
  // installed one.
  delete veldrix::InstallConfig(config);
  {
    veldrix::ConfigAccess access;
    EXPECT_EQ(access.get(), config);
  }
  EXPECT_EQ(veldrix::InstallConfig(nullptr), config);
  delete config;
  EXPECT_EQ(wxConfigBase::Get(), nullptr);  // would build a default "~/.veldrix" file otherwise
  veldrix::ConfigAccess access;
  EXPECT_FALSE(access);
}

TEST(ConfigAccess, LockIsHeldWhileAccessLivesAndMayBeTakenAgain) {
  veldrix::ConfigAccess outer;
  veldrix::ConfigAccess inner;  // recursive: helpers may nest
  bool taken = true;
  // taken starts true, so a thread that never ran also fails the test.
  std::thread other([&] { taken = veldrix::ConfigLock().try_lock(); if (taken) veldrix::ConfigLock().unlock(); });
  other.join();
  EXPECT_FALSE(taken);
}

// Settings on a full disk, in a folder the flush makes: told as such, with what to do.
TEST(ConfigAccess, AFlushOnAFullDiskSaysSoAndWhatToDo) {
  veldrix::test::IsolatedFolders folders;
  const veldrix::test::FullFolder disk(folders.root().utf8_string(), "size=1m,nr_inodes=2");
  if (!disk.mounted) GTEST_SKIP() << "no file system may be mounted here";
  disk.Fill();
  // The "brak" folder does not exist yet, so the flush must create it on the full disk.
  veldrix::SharedConfigFile config(veldrix::JoinPath(folders.root(), "brak", "veldrix.ini"));
  config.Write("/Logowanie/Uzytkownik", "jan");
  wxString error;
  EXPECT_FALSE(veldrix::FlushConfig(&config, &error));
  // Only the error's first line must carry the advice.
  const wxString lead = error.BeforeFirst('\n');
  EXPECT_TRUE(lead.Contains("miejsca") && lead.Contains("Zwolnij") && lead.Contains(L"nie zapamiętuje")) << error;
}
