// The built program started as a child process, with a temporary HOME.
#include "../dbsetup/worker_test_support.h"
#include "app/common/paths.h"
#include "app/connection_settings.h"
#include "app/common/config_access.h"
#include "app/program_config.h"
#include "auth/auth_service.h"
#include "dbsetup/database_config_dialog.h"
#include "gui_support.h"
#include "ordinary_user.h"
#include "sqldata/sql_data.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

using veldrix::test::IsolatedFolders;
using veldrix::test::ReadFileBytes;
using veldrix::test::ScopedWorkerRegistry;
using veldrix::test::TempDir;

namespace {

// One run of build/bin/veldrix with HOME in a temporary folder and the XDG variables
// unset, its standard output and error captured in a file. `prepare` may fill HOME first.
// File modes hold for the program as for an ordinary user, also when the test is root.
class ProgramRun {
 public:
  explicit ProgramRun(const std::vector<std::string>& args,
                      const std::function<void(const wxString& home)>& prepare = nullptr) {
    if (prepare) prepare(home_.path());
    const std::string program = std::string(veldrix::JoinPath(veldrix::test::OutputDir(), "veldrix").utf8_str());
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (text.rfind("HOME=", 0) == 0 || text.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
          text.rfind("XDG_DATA_HOME=", 0) == 0) {
        continue;
      }
      env.push_back(text);
    }
    env.push_back("HOME=" + std::string(home_.path().utf8_str()));
    std::vector<std::string> argv = veldrix::test::ModesHoldPrefix();
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<char*> argp;
    for (std::string& arg : argv) argp.push_back(arg.data());
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    output_ = std::string(home_.file("output.txt").utf8_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The child starts with no signal blocked and SIGTERM at its default, whatever
    // this test process inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &term);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    spawned_ = posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, argp.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~ProgramRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool spawned() const { return spawned_; }

  // Waits for the exit; false when the program still runs after `milliseconds`.
  bool WaitExit(int milliseconds) {
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
        return true;
      }
      wxMilliSleep(20);
    }
    return false;
  }

  bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    wxStopWatch watch;
    while (!condition()) {
      if (watch.Time() > milliseconds) return false;
      wxMilliSleep(20);
    }
    return true;
  }

  // Runs `act` and returns once the program has worked on it: its processor time
  // grew, and it then settled. Keys typed while it is busy do not all arrive.
  bool WorkedOn(const std::function<bool()>& act) {
    bool waiting = false;
    const long before = ProcessorTime(&waiting);
    return act() && Settled(before);
  }

  // Waits until the program's main thread sleeps and its processor time, above
  // `before`, stays put.
  bool Settled(long before = -1) {
    bool waiting = false;
    long last = -1;
    wxStopWatch watch;
    while (watch.Time() < 20000) {
      wxMilliSleep(300);
      const long now = ProcessorTime(&waiting);
      if (waiting && now > before && now == last) return true;
      last = now;
    }
    return false;
  }

  // The user and system time the program has taken, in clock ticks; `waiting` tells
  // whether its main thread sleeps (a thread that is only held off the processor runs).
  long ProcessorTime(bool* waiting) const {
    const std::string stat = ReadFileBytes(wxString::Format("/proc/%d/stat", static_cast<int>(pid_)));
    const size_t name = stat.rfind(')');  // the fields follow the name, which may hold anything
    char state = 0;
    long user = 0;
    long system = 0;
    if (name == std::string::npos || sscanf(stat.c_str() + name + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                                            &state, &user, &system) != 3) {
      state = 0;
    }
    *waiting = state == 'S';
    return user + system;
  }

  // Notes a step of a row and whether it reached the state it waits for; a failure
  // shows the steps, so the one that missed is named.
  bool Noted(const std::string& step, bool reached) {
    steps_ += step + (reached ? ": reached\n" : ": MISSED\n");
    return reached;
  }
  // Waits for `state` as a step of the row.
  bool Reached(const std::string& step, const std::function<bool()>& state, int milliseconds = 20000) {
    return Noted(step, WaitFor(state, milliseconds));
  }
  const std::string& Steps() const { return steps_; }

  void Terminate() { kill(pid_, SIGTERM); }
  std::string Status() const { return ReadFileBytes(wxString::Format("/proc/%d/status", static_cast<int>(pid_))); }
  bool ExitedNormally() const { return exited_ && WIFEXITED(status_); }
  int ExitCode() const { return WEXITSTATUS(status_); }
  wxString Output() const { return wxString::FromUTF8(ReadFileBytes(wxString::FromUTF8(output_.c_str()))); }
  wxString ConfigFolder() const { return home_.path() + "/.config/Veldrix"; }
  wxString ConfigFile() const { return ConfigFolder() + "/veldrix.ini"; }
  wxString LogFile() const { return home_.path() + "/.local/share/Veldrix/veldrix.log"; }

 private:
  TempDir home_;
  std::string output_;
  pid_t pid_ = -1;
  bool spawned_ = false;
  bool exited_ = false;
  int status_ = 0;
  std::string steps_;
};

// How many top-level windows of that title the X server shows.
int ShownCount(const std::string& title) {
  const std::string command = "xwininfo -root -tree | grep -cF '\"" + title + "\":'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  int count = 0;
  if (fscanf(pipe, "%d", &count) != 1) count = 0;
  pclose(pipe);
  return count;
}

bool Shown(const std::string& title) { return ShownCount(title) > 0; }

// Where the window of that title is on the screen, and its X window id; empty and
// 0 when none is shown.
wxRect ShownRect(const std::string& title, unsigned long* id = nullptr) {
  FILE* pipe = popen(("xwininfo -name '" + title + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return wxRect();
  wxRect rect;
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    if (id) sscanf(line, "xwininfo: Window id: %lx", id);
    sscanf(line, " Absolute upper-left X: %d", &rect.x);
    sscanf(line, " Absolute upper-left Y: %d", &rect.y);
    sscanf(line, " Width: %d", &rect.width);
    sscanf(line, " Height: %d", &rect.height);
  }
  pclose(pipe);
  return rect;
}

unsigned long ShownId(const std::string& title) {
  unsigned long id = 0;
  ShownRect(title, &id);
  return id;
}

// Makes `act` until the program is in `state`. An act that cannot be made yet (its
// window not shown or not settled) is tried again shortly; one that the program
// worked on without reaching the state within `milliseconds` (input that came before
// the window took it) is made again. False once `deadline` milliseconds have passed.
bool Until(ProgramRun& run, const std::string& step, const std::function<bool()>& act,
           const std::function<bool()>& state, int milliseconds = 10000, int deadline = 90000) {
  wxStopWatch watch;
  while (!state()) {
    if (watch.Time() > deadline) return run.Noted(step, false);
    bool made = false;
    if (!run.WorkedOn([&] { return made = act(); }) && !made) {
      wxMilliSleep(300);
      continue;
    }
    if (run.WaitFor(state, milliseconds)) break;
  }
  return run.Noted(step, true);
}

// Makes `act` once the program can take it (see Until) and waits until it has worked on it.
bool Made(ProgramRun& run, const std::string& step, const std::function<bool()>& act) {
  bool made = false;
  return Until(
      run, step, [&] { return made = act(); }, [&] { return made; }, 0, 60000);
}

// Types into the window of that title, the pointer over its middle (without a
// window manager the keyboard goes to the window under the pointer).
bool PressIn(const std::string& title, const char* keys) {
  const wxRect rect = ShownRect(title);
  if (rect.IsEmpty()) return false;
  wxUIActionSimulator input;
  input.MouseMove(rect.GetPosition() + rect.GetSize() / 2);
  wxMilliSleep(200);
  for (const char* key = keys; *key; ++key) input.Char(*key);  // "\t" and "\r" are Tab and Enter
  return true;
}

// Clicks the control named `control` in the program's configuration window: its place
// is read from a window of the same kind in this process, on the same screen.
bool ClickInConfiguration(const char* control) {
  const wxRect shown = ShownRect("Konfiguracja bazy danych");
  if (shown.IsEmpty()) return false;
  wxPoint offset;
  {
    DatabaseConfigDialog twin(nullptr, AdministratorCheckFunction(), nullptr, DatabaseProbeFunction(),
                              EnsureDatabaseFunction());
    twin.Show();
    if (!veldrix::test::WaitFor([&] { return twin.IsShownOnScreen(); })) return false;
    veldrix::test::PumpEvents(100);
    wxWindow* button = twin.FindWindow(control);
    if (!button || twin.GetSize() != shown.GetSize()) return false;
    const wxRect place = button->GetScreenRect();
    offset = place.GetPosition() + place.GetSize() / 2 - twin.GetScreenPosition();
  }
  wxUIActionSimulator input;
  input.MouseMove(shown.GetPosition() + offset);
  wxMilliSleep(200);
  input.MouseClick();
  return true;
}

// What the whole screen shows, saved with the GUI tests' screenshots.
void SaveScreen(const wxString& name) {
  const wxString folder = veldrix::JoinPath(veldrix::test::ArtifactsDir(), "screenshots");
  veldrix::EnsureFolder(folder);
  veldrix::test::CaptureScreen(wxRect(wxPoint(), wxGetDisplaySize()))
      .SaveFile(veldrix::JoinPath(folder, name + ".png"), wxBITMAP_TYPE_PNG);
}

// A program database whose one user is the administrator "admin", with one company.
void CreateDatabaseWithAdministrator(const wxString& file, ScopedWorkerRegistry& workers) {
  veldrix::SetProgramFolderOverride(veldrix::test::OutputDir());
  ASSERT_FALSE(veldrix::test::RunWorker(false, file, workers).empty());
  veldrix::SetProgramFolderOverride(wxString());
  SQLData db(file);
  ASSERT_TRUE(db.IniciujBazeDanych());
  AuthService service(&db);
  wxString error;
  ASSERT_TRUE(service.CreateUser(AuthUser{"admin", "Administrator", true, true, 0}, "haslo-admina", &error)) << error;
  ASSERT_GT(db.InsertData("INSERT INTO firma(nazwa) VALUES('Biuro')"), 0);
}

}  // namespace

TEST(VeldrixProcess, HelpPrintsTheUsageAndExitsWithoutAWindow) {
  for (const char* help : {"-?", "--pomoc"}) {
    ProgramRun run({help});
    ASSERT_TRUE(run.spawned());
    ASSERT_TRUE(run.WaitExit(20000)) << help;
    EXPECT_TRUE(run.ExitedNormally());
    const wxString output = run.Output();
    // The library's own words are Polish too.
    EXPECT_NE(output.Find(wxString::FromUTF8("Użycie: ")), wxNOT_FOUND) << output;
    EXPECT_NE(output.Find("-bd, --baza_danych"), wxNOT_FOUND) << output;
    EXPECT_NE(output.Find(wxString::FromUTF8("wyświetla pomoc na temat parametrów wiersza poleceń")), wxNOT_FOUND);
    // The window opens the configuration folder first thing: it never did.
    EXPECT_FALSE(wxFileName::DirExists(run.ConfigFolder()));
  }
}

TEST(VeldrixProcess, UnknownOptionPositionalParameterAndMissingValueAreRefused) {
  const std::vector<std::vector<std::string>> cases = {{"-x"}, {"baza.db"}, {"-bd"}, {"--nieznana"}};
  for (const std::vector<std::string>& args : cases) {
    ProgramRun run(args);
    ASSERT_TRUE(run.spawned());
    ASSERT_TRUE(run.WaitExit(20000)) << args[0];
    EXPECT_TRUE(run.ExitedNormally());
    EXPECT_NE(run.ExitCode(), 0) << args[0];
    EXPECT_NE(run.Output().Find(wxString::FromUTF8("Użycie: ")), wxNOT_FOUND) << run.Output();
    EXPECT_FALSE(wxFileName::DirExists(run.ConfigFolder()));
  }
}

TEST(VeldrixProcess, FirstStartWritesTheConfigurationInTheHomeConfigFolder) {
  TempDir elsewhere;
  const std::string database = std::string(elsewhere.file("dane firmy.db").utf8_str());
  ProgramRun run({"-bd", database + "   "});
  ASSERT_TRUE(run.spawned());
  ASSERT_TRUE(run.WaitFor([&] { return wxFileName::DirExists(run.ConfigFolder()); }, 20000))
      << run.Output();
  EXPECT_FALSE(run.WaitExit(500)) << "the window closed by itself: " << run.Output();
  // SIGTERM (the desktop session ending) closes the window as the user would.
  run.Terminate();
  ASSERT_TRUE(run.WaitExit(20000)) << run.Status() << run.Output();
  EXPECT_TRUE(run.ExitedNormally());
  EXPECT_EQ(run.ExitCode(), 0) << run.Output();
  ASSERT_TRUE(wxFileName::FileExists(run.ConfigFile()));
  // No connection was chosen: the file names none, so the default database applies.
  EXPECT_EQ(ReadFileBytes(run.ConfigFile()).find("ConnectionString"), std::string::npos);
}

TEST(VeldrixProcess, TheSessionEndingWhileTheWindowIsBuiltClosesTheProgramNormally) {
  for (int run_number = 0; run_number < 3; ++run_number) {
    ProgramRun run({});
    ASSERT_TRUE(run.spawned());
    // The window opens its configuration first thing; it is still being built then.
    ASSERT_TRUE(run.WaitFor([&] { return wxFileName::DirExists(run.ConfigFolder()); }, 20000)) << run.Output();
    run.Terminate();
    ASSERT_TRUE(run.WaitExit(20000)) << run.Status() << run.Output();
    EXPECT_TRUE(run.ExitedNormally()) << run_number;
    EXPECT_EQ(run.ExitCode(), 0) << run.Output();
  }
}

// Every window of start-up that waits in a loop of its own, nested or not: the
// session ending (SIGTERM) there ends the program within a few seconds.
TEST(VeldrixProcess, TheSessionEndingInAnyWindowOfStartUpEndsTheProgram) {
  IsolatedFolders folders;
  ScopedWorkerRegistry workers;
  const wxString notADatabase = folders.root() + "/notatki.db";
  veldrix::test::WriteFileBytes(notADatabase, "To nie jest baza danych.\n");
  const wxString withUsers = folders.root() + "/z_uzytkownikiem.db";
  ASSERT_NO_FATAL_FAILURE(CreateDatabaseWithAdministrator(withUsers, workers));
  const wxString created = folders.root() + "/nowa.db";

  // Start-up cannot prepare the database: the box, then the configuration window.
  const auto toConfiguration = [](ProgramRun& run) {
    return run.Reached("the box about the database", [] { return Shown("Baza programu"); }) &&
           Until(
               run, "Enter in the box opens the configuration",
               [] { return !Shown("Baza programu") || PressIn("Baza programu", "\r"); },
               [] { return Shown("Konfiguracja bazy danych"); });
  };
  const auto databaseFiles = [&] {
    wxArrayString files;
    wxDir::GetAllFiles(folders.root(), &files, "*.db", wxDIR_FILES);
    return files.size();
  };
  // Types the name in "Baza" and clicks "Utwórz" until `saved` holds. Keys that came
  // before the field took the keyboard are typed again, over whatever of them arrived;
  // the click is made again only while no file was created.
  const auto createNamed = [&](ProgramRun& run, const char* name, const std::function<bool()>& saved) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const size_t files = databaseFiles();
      if (Made(run, "click in the name field", [] { return ClickInConfiguration("databaseField"); }) &&
          Made(run, "type the name",
               [name] {
                 wxUIActionSimulator input;
                 return input.Char('a', wxMOD_CONTROL) && input.Text(name);
               }) &&
          Until(
              run, "Utwórz makes a file", [] { return ClickInConfiguration("createButton"); },
              [&] { return databaseFiles() > files; }, 10000, 40000) &&
          run.Reached("the connection saved with the new file", saved)) {
        return true;
      }
    }
    return false;
  };
  // The name of a saved connection as the program's file holds it; -1: the last.
  const auto savedName = [](ProgramRun& run, long index) {
    const wxFileConfig stored(wxString(), wxString(), run.ConfigFile());
    if (index < 0) index += stored.ReadLong("/AppDatabase/History/Count", 0);
    return stored.Read(wxString::Format("/AppDatabase/History/%ld/Name", index));
  };
  const struct {
    const char* window;
    wxString database;
    std::function<bool(ProgramRun&)> reach;
    std::function<void(const wxString& home)> prepare = nullptr;  // fills HOME first
  } rows[] = {
      {"configuration", "/nonexistent/dir/baza.db", toConfiguration},
      {"connection_test_box", notADatabase,
       [&](ProgramRun& run) {
         // The test tells that the file is no database in its box.
         return toConfiguration(run) && Until(
                                            run, "the connection test's box",
                                            [] { return ClickInConfiguration("connectButton"); },
                                            [] { return Shown("Test połączenia"); });
       }},
      {"login_box", withUsers,
       [](ProgramRun& run) {
         // The fifth wrong password: the box over the dialog says the program closes.
         // Keys that came before the dialog took the keyboard are typed again.
         if (!run.Reached("the login dialog", [] { return Shown("Logowanie"); })) return false;
         for (int press = 0; press < 12 && ShownCount("Logowanie") < 2; ++press) {
           if (!run.WorkedOn([press] { return PressIn("Logowanie", press == 0 ? "admin\tzle\r" : "zle\r"); })) {
             return run.Noted("a wrong password typed", false);
           }
         }
         return run.Reached("the closing box over the dialog", [] { return ShownCount("Logowanie") == 2; });
       }},
      {"first_administrator_box", created,
       [](ProgramRun& run) {
         return run.Reached(
                    "the first-administrator dialog", [] { return Shown("Pierwsze uruchomienie"); }, 30000) &&
                Until(
                    run, "different passwords told",
                    [] { return PressIn("Pierwsze uruchomienie", "admin\tadministrator\thaslo-jeden\thaslo-dwa\r"); },
                    [] { return Shown("Administrator"); });
       }},
      {"configuration_after_create", notADatabase,
       [&](ProgramRun& run) {
         // "Utwórz" of a new file beside the text file: the saved connection takes the new file's name.
         return toConfiguration(run) && createNamed(run, "utworzona", [&] {
                  return savedName(run, 0).Contains(folders.root() + "/utworzona.db");
                });
       }},
      {"configuration_after_copy_and_create", notADatabase,
       [&](ProgramRun& run) {
         // "Powiel", then "Utwórz": the copy's name, made from the connection's, follows the new file.
         // The copy is saved before its name is typed.
         return toConfiguration(run) &&
                Until(
                    run, "Powiel saves a copy", [] { return ClickInConfiguration("duplicateButton"); },
                    [&] { return !savedName(run, 1).empty(); }) &&
                createNamed(run, "czwarta",
                            [&] { return savedName(run, -1).EndsWith(folders.root() + "/czwarta.db"); });
       }},
      {"main_window_without_settings", withUsers,
       [](ProgramRun& run) {
         // Logging in stores the user's name and the company picked, which the folder refuses: one box.
         // Keys that came before the window took the keyboard are typed again.
         if (!run.Reached("the login dialog", [] { return Shown("Logowanie"); }) ||
             !Until(
                 run, "the login tells the settings", [] { return PressIn("Logowanie", "admin\thaslo-admina\r"); },
                 [] { return Shown("Ustawienia programu"); })) {
           return false;
         }
         // An Enter that did not reach this box is pressed again; a box shown after it is another.
         const unsigned long box = ShownId("Ustawienia programu");
         return Until(
                    run, "Enter closes the box", [] { return PressIn("Ustawienia programu", "\r"); },
                    [box] { return ShownId("Ustawienia programu") != box; }) &&
                run.Noted("the program settled", run.Settled()) &&
                run.Noted("no further window", !Shown("Ustawienia programu") && !Shown("Wybór firmy") &&
                                                   !Shown("Logowanie"));
       },
       [](const wxString& home) { wxFileName::Mkdir(home + "/.config/Veldrix", 0555, wxPATH_MKDIR_FULL); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.window);
    ProgramRun run({"-bd", std::string(row.database.utf8_str())}, row.prepare);
    ASSERT_TRUE(run.spawned());
    const bool reached = row.reach(run);
    SaveScreen(wxString("process_sigterm_") + row.window);
    ASSERT_TRUE(reached) << run.Steps() << run.Output();
    run.Terminate();
    if (!run.WaitExit(5000)) {
      SaveScreen(wxString("process_sigterm_") + row.window + "_still_running");
      ADD_FAILURE() << "still running 5 s after SIGTERM: " << run.Steps() << run.Status() << run.Output();
      continue;
    }
    EXPECT_TRUE(run.ExitedNormally());
    EXPECT_EQ(run.ExitCode(), 0) << run.Output();
  }
}

TEST(VeldrixProcess, WhatTheGuiLibraryLogsGoesToTheLogFileNotIntoABox) {
  TempDir elsewhere;
  const wxString database = elsewhere.file("baza.db");
  // A folder where the configuration file belongs: writing it as the window closes,
  // the library reports that it cannot create the file.
  ProgramRun run({"-bd", std::string(database.utf8_str())}, [](const wxString& home) {
    ASSERT_TRUE(wxFileName::Mkdir(home + "/.config/Veldrix/veldrix.ini", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  });
  ASSERT_TRUE(run.spawned());
  ASSERT_TRUE(run.WaitFor([&] { return wxFileName::FileExists(database); }, 20000)) << run.Output();
  run.Terminate();  // a modal box would hold the program
  ASSERT_TRUE(run.WaitExit(20000)) << run.Status() << run.Output();
  EXPECT_NE(run.Output().Find(run.ConfigFile()), wxNOT_FOUND) << run.Output();
  EXPECT_NE(wxString::FromUTF8(ReadFileBytes(run.LogFile())).Find(run.ConfigFile()), wxNOT_FOUND);
  struct stat info {};
  ASSERT_EQ(stat(run.LogFile().fn_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}
