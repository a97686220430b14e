// ACTIVATE and KEYBD against a real X server (run under xvfb-run): this
// program opens the windows the shell looks for and plays the window
// manager, recording the requests the shell sends to the root window as a
// window manager receives them; without a manager it looks at what the
// shell did to its window itself. KEYBD's locks are read back through the
// keyboard extension.

// The test framework before Xlib, whose headers define None and Bool as macros.
#include <gtest/gtest.h>
// Then the system headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A client message as the window manager got it.
struct Request {
  // The atom's name rather than its number, since the server hands out atom numbers as it runs and
  // a table could not hold them.
  std::string type;
  // A real window id in what Collect records. The expected tables of the first test hold an index
  // instead, 0 for the editor window and 1 for the other, because the ids are not known until
  // SetUp has run.
  Window window = 0;
  long data[5] = {};
};

// The command's result (%_?, which the shell prints after it), and what it
// wrote.
struct ShellRun {
  int result = -1;
  std::string out, err;
};

// Holds one X connection that plays both the owner of the windows and, after BecomeWindowManager,
// the manager. The shell runs as a separate process, so all that passes between the two goes
// through the X server, the output files or the exit status.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) GTEST_SKIP() << "no X display (run under xvfb-run)";
    root_ = DefaultRootWindow(display_);
    char pattern[] = "/tmp/crvnDesktopXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    editor_ = MakeWindow("Fake Editor - notes.txt", true);
    other_ = MakeWindow("Another program", true);
    // Xlib buffers requests; without this round trip the shell could start before the server knows
    // the windows and their titles.
    XSync(display_, False);
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped the test, and then there is no connection to use.
    if (!display_) return;
    // Properties on the root window outlive the connection that set them. Left behind, they would
    // tell the shell in a later test that a manager is running. Deleting a property that was never
    // set does no harm.
    XDeleteProperty(display_, root_, Intern("_NET_SUPPORTING_WM_CHECK"));
    XDeleteProperty(display_, root_, Intern("_NET_SUPPORTED"));
    XDeleteProperty(display_, root_, Intern("_NET_CLIENT_LIST"));
    XCloseDisplay(display_);
    fs::remove_all(home_);
  }

  ::Atom Intern(const char* name) { return XInternAtom(display_, name, False); }
  std::string NameOf(::Atom atom) {
    char* name = XGetAtomName(display_, atom);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
  }

  Window MakeWindow(const char* title, bool takesDelete) {
    // The title is stored both as the old WM_NAME and as the UTF-8 _NET_WM_NAME. With takesDelete
    // the window also lists WM_DELETE_WINDOW among its protocols, which is how an X client says
    // that it can be asked to close.
    const Window window = XCreateSimpleWindow(display_, root_, 10, 10, 200, 100, 0, 0, 0);
    XStoreName(display_, window, title);
    XChangeProperty(display_, window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::string(title).size()));
    if (takesDelete) {
      ::Atom deleteWindow = Intern("WM_DELETE_WINDOW");
      XSetWMProtocols(display_, window, &deleteWindow, 1);
    }
    XMapWindow(display_, window);
    return window;
  }

  // Plays a window manager that takes the EWMH requests and keeps a client list.
  void BecomeWindowManager() {
    // EWMH proves a live manager by a small window: the root's property names it, and the window
    // carries the same property naming itself. Both are needed for a client that checks the two
    // against each other.
    const Window check = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
    for (Window w : {root_, check})
      XChangeProperty(display_, w, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    const ::Atom supported[] = {Intern("_NET_ACTIVE_WINDOW"),
                                Intern("_NET_WM_STATE"),
                                Intern("_NET_CLOSE_WINDOW"),
                                Intern("_NET_CLIENT_LIST"),
                                Intern("_NET_WM_STATE_MAXIMIZED_VERT"),
                                Intern("_NET_WM_STATE_MAXIMIZED_HORZ")};
    // For format 32 Xlib expects an array of long, even where long has 64 bits. Atom and Window
    // are of that size, so the arrays can be passed as they are.
    XChangeProperty(display_, root_, Intern("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), std::size(supported));
    const Window clients[] = {other_, editor_};
    XChangeProperty(display_, root_, Intern("_NET_CLIENT_LIST"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(clients), std::size(clients));
    // Requests to a window manager are sent to the root window with the substructure masks, so
    // this selection is what brings them to this connection.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
  }

  // Runs the shell with `line` and its result, collecting the client messages that reach
  // this program meanwhile (to the root window as a window manager, or to
  // its own windows).
  ShellRun Run(const std::string& line, std::vector<Request>* requests = nullptr) {
    // Forks the shell with its output going to files and keeps reading X events while it runs. The
    // command's result is printed as an extra last line, which is split off again so that out
    // holds the command's own output.
    ShellRun run;
    const std::string out = (home_ / "out").string(), err = (home_ / "err").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int n = open("/dev/null", O_RDONLY);
      dup2(n, 0);
      dup2(o, 1);
      dup2(e, 2);
      const std::string home = "HOME=" + home_.string();
      const std::string config = "XDG_CONFIG_HOME=" + (home_ / "config").string();
      const std::string state = "XDG_STATE_HOME=" + (home_ / "state").string();
      const std::string runtime = "XDG_RUNTIME_DIR=" + home_.string();
      // SetUp opened the default display, which Xlib takes from DISPLAY, so the variable is set
      // whenever a test gets this far.
      const std::string display = std::string("DISPLAY=") + std::getenv("DISPLAY");
      const char* cookies = std::getenv("XAUTHORITY");
      const std::string authority = std::string("XAUTHORITY=") + (cookies ? cookies : "");
      // A complete environment instead of the inherited one: home, configuration and state all
      // point into the temporary directory, so the user's own settings cannot change the outcome.
      const char* environment[] = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8",  home.c_str(),
                                   config.c_str(),       state.c_str(),     runtime.c_str(),
                                   display.c_str(),      authority.c_str(), nullptr};
      const std::string command = line + " & echo %_?";
      const char* argv[] = {CRVN_SHELL_PATH, "/c", command.c_str(), nullptr};
      execve(CRVN_SHELL_PATH, const_cast<char**>(argv), const_cast<char**>(environment));
      // Reached only if execve failed. _exit ends the child without running the exit handlers and
      // buffered output it copied from the test program.
      _exit(127);
    }
    int status = 0;
    while (true) {
      Collect(requests);
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      // Waits for the X connection but at most 20 ms, since the end of the child does not wake
      // poll; the next turn of the loop then notices it.
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    // Messages the shell sent just before it ended may still be on their way; the round trip
    // brings them in for the last Collect.
    XSync(display_, False);
    Collect(requests);
    EXPECT_TRUE(WIFEXITED(status));
    run.out = ReadText(out);
    run.err = ReadText(err);
    // Starting at size - 2 steps over the final newline. For "Caps=ON\n0\n", 10 characters long,
    // the search from 8 finds the newline at 7, so the result is read from 8 and out is cut to
    // "Caps=ON\n". With "0\n" alone nothing is found and the start is 0.
    const size_t last = run.out.rfind('\n', run.out.size() - 2);
    const size_t start = last == std::string::npos ? 0 : last + 1;
    run.result = std::atoi(run.out.c_str() + start);
    run.out.resize(start);
    return run;
  }

  void Collect(std::vector<Request>* requests) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      // Events are taken off the queue even when no list is given, so messages from one run cannot
      // show up in the list of the next.
      if (event.type != ClientMessage || !requests) continue;
      Request request;
      request.type = NameOf(event.xclient.message_type);
      request.window = event.xclient.window;
      for (int i = 0; i < 5; ++i) request.data[i] = event.xclient.data.l[i];
      requests->push_back(request);
    }
  }

  static std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Display* display_ = nullptr;
  Window root_ = 0, editor_ = 0, other_ = 0;
  fs::path home_;
};

TEST_F(DesktopTest, ActivateSendsWhatAWindowManagerExpects) {
  BecomeWindowManager();
  const long vert = static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_VERT"));
  const long horz = static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_HORZ"));
  // Values from EWMH: source 2 marks a direct user action, and 1 and 0 add or remove a state. The
  // source's place differs by message: first in _NET_ACTIVE_WINDOW, second after a timestamp in
  // _NET_CLOSE_WINDOW, and fourth after the action and two states in _NET_WM_STATE.
  constexpr long kUser = 2, kAdd = 1, kRemove = 0, kIconic = IconicState;
  const struct {
    const char* fault;
    const char* line;
    std::vector<Request> expected;
  } cases[] = {
      {"the matched window must be activated",
       "activate \"*editor*\"",
       {{"_NET_ACTIVE_WINDOW", 0, {kUser}}}},
      {"a bare word is a title too", "activate Another*", {{"_NET_ACTIVE_WINDOW", 1, {kUser}}}},
      {"MAX maximises both ways, then activates",
       "activate \"*EDITOR*\" max",
       {{"_NET_WM_STATE", 0, {kAdd, vert, horz, kUser}}, {"_NET_ACTIVE_WINDOW", 0, {kUser}}}},
      {"RESTORE takes both maximised states away, then activates",
       "activate \"fake editor*\" restore",
       {{"_NET_WM_STATE", 0, {kRemove, vert, horz, kUser}}, {"_NET_ACTIVE_WINDOW", 0, {kUser}}}},
      {"MIN iconifies and does not activate (that would restore it)",
       "activate \"*notes.txt\" MINIMIZE",
       {{"WM_CHANGE_STATE", 0, {kIconic}}}},
      {"CLOSE asks the manager to close and does not activate",
       "activate \"*notes*\" close",
       {{"_NET_CLOSE_WINDOW", 0, {0, kUser}}}},
  };
  const Window windows[] = {editor_, other_};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    std::vector<Request> seen;
    const ShellRun run = Run(c.line, &seen);
    EXPECT_EQ(run.result, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Stops the test on a wrong count, because the loop indexes both lists by the same number.
    ASSERT_EQ(seen.size(), c.expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].type, c.expected[i].type);
      EXPECT_EQ(seen[i].window, windows[c.expected[i].window]);
      // Values not listed in the table are 0, so the comparison also demands a zero timestamp. The
      // fifth value is not compared.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(seen[i].data[k], c.expected[i].data[k]) << k;
    }
  }
}

TEST_F(DesktopTest, ActivateRefusesWhatItCannotDo) {
  BecomeWindowManager();
  // Result 2 stands for a request that could not be met and 1 for wrong usage. The last two cases
  // name a window that does exist, so only the action can be the reason for refusing.
  const struct {
    const char* fault;
    const char* line;
    int result;
    const char* err;
  } cases[] = {
      {"no match must be reported", "activate \"No such window*\" max", 2,
       "Window title not found \"No such window*\"\n"},
      {"a bad action shows the usage and sends nothing", "activate \"*editor*\" bigger", 1,
       "Usage : ACTIVATE \"title\" [CLOSE | MIN | MAX | RESTORE]\n"},
      {"an action needs its three letters", "activate \"*editor*\" ma", 1,
       "Usage : ACTIVATE \"title\" [CLOSE | MIN | MAX | RESTORE]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    std::vector<Request> seen;
    const ShellRun run = Run(c.line, &seen);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(seen.empty());
  }
}

// Where no window manager runs, the shell does what one would: it raises
// the window and gives it the focus, or sends it the close request of its
// WM_DELETE_WINDOW protocol.
TEST_F(DesktopTest, WithoutAWindowManagerTheWindowIsActivatedOrClosedDirectly) {
  // A toolkit's unmapped helper window with a title is no window to activate.
  const Window hidden = MakeWindow("Hidden editor helper", false);
  XUnmapWindow(display_, hidden);
  // The server lists children from bottom to top, so the lowered window is met first. Its title
  // also matches "*editor*", so a search that ignored whether a window is mapped would pick it.
  XLowerWindow(display_, hidden);  // first in the stacking order
  // The focus is put on the other window first, so finding it on the editor afterwards proves that
  // the shell moved it.
  XSetInputFocus(display_, other_, RevertToParent, CurrentTime);
  XSync(display_, False);
  ShellRun run = Run("activate \"*editor*\"");
  EXPECT_EQ(run.result, 0) << run.err;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, editor_);
  XDestroyWindow(display_, hidden);

  std::vector<Request> seen;
  // No manager is announced in this test, so the request must come to the window itself; it
  // arrives here because this connection created that window.
  run = Run("activate \"*editor*\" close", &seen);
  EXPECT_EQ(run.result, 0) << run.err;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, "WM_PROTOCOLS");
  EXPECT_EQ(seen[0].window, editor_);
  EXPECT_EQ(static_cast<::Atom>(seen[0].data[0]), Intern("WM_DELETE_WINDOW"));

  // A window that takes no close request cannot be closed without a manager.
  const Window stubborn = MakeWindow("Stubborn", false);
  XSync(display_, False);
  run = Run("activate Stubborn close");
  EXPECT_EQ(run.result, 2);
  EXPECT_EQ(run.err, "The window system refused the request \"Stubborn\"\n");
  XDestroyWindow(display_, stubborn);
}

TEST_F(DesktopTest, KeybdSetsAndShowsTheLocks) {
  // XkbQueryExtension reads the version from major and minor as well as writing them, so they must
  // start as the version this program was built with.
  int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor))
    GTEST_SKIP() << "no keyboard extension";
  // Asks the server for the indicator on each call, so it sees changes made by the shell's own
  // connection. The null arguments are results that are not needed here.
  const auto indicator = [this](const char* name) {
    Bool on = False;
    XkbGetNamedIndicator(display_, Intern(name), nullptr, &on, nullptr, nullptr);
    return on == True;
  };
  ShellRun run = Run("keybd /c1 /n0 /s1");
  EXPECT_EQ(run.result, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(indicator("Caps Lock"));
  EXPECT_FALSE(indicator("Num Lock"));
  EXPECT_TRUE(indicator("Scroll Lock"));

  run = Run("keybd");
  EXPECT_EQ(run.out, "Caps=ON\nNum=OFF\nScroll=ON\n");

  // Only what is named changes; a bad switch changes nothing at all.
  run = Run("keybd /N1");
  EXPECT_EQ(Run("keybd").out, "Caps=ON\nNum=ON\nScroll=ON\n");
  // The valid /c0 comes before the bad switch, so a shell that acted on each switch as it read it
  // would have turned Caps Lock off before failing.
  run = Run("keybd /c0 /x1");
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.err, "Usage : KEYBD [/Cn /Nn /Sn]\n");
  EXPECT_TRUE(indicator("Caps Lock"));

  // The locks belong to the server, not to this connection, so switching them all off also keeps
  // them from staying on for whatever uses the display next.
  run = Run("keybd /c0 /n0 /s0");
  EXPECT_EQ(Run("keybd").out, "Caps=OFF\nNum=OFF\nScroll=OFF\n");
}

}  // namespace
