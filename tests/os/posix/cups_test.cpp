// Printing through a real CUPS server: each test starts its own cupsd in a
// private directory, listening on a socket there, with one queue whose device
// is a file, and reads back what arrived. Without a working cupsd the tests
// are skipped, or fail in CI.
#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "print/dispatch.h"
#include "print/printers.h"
#include "print/w32typefile.h"
#include "runtime/set.h"
#include "tests/print/print_fixture.h"
#include "tests/support/testing.h"

extern char** environ;

namespace {

// Runs a program with its arguments, output discarded; answers its exit code.
int runProgram(const std::vector<std::string>& argv, pid_t* background = nullptr) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (background) {
    *background = pid;
    return 0;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A queue with no driver gets nothing copied to a file device by cupsd, so
// the queue has a minimal PPD whose only filter passes the bytes through.
constexpr const char* kPassThroughPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MAPKODT.PPD"
*Manufacturer: "mapkod"
*Product: "(File printer)"
*ModelName: "mapkod file printer"
*ShortNickName: "mapkod file printer"
*NickName: "mapkod file printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*cupsFilter: "application/pdf 0 gziptoany"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)PPD";

// A cupsd of our own, stopped and removed with the object.
class CupsServer {
 public:
  ~CupsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  bool start(std::string& why) {
    if (::access("/usr/sbin/cupsd", X_OK) != 0) {
      why = "/usr/sbin/cupsd not installed";
      return false;
    }
    char tmpl[] = "/tmp/mapkod-cupsd-XXXXXX";
    if (!::mkdtemp(tmpl)) {
      why = "no temporary directory";
      return false;
    }
    root_ = tmpl;
    // Jobs run as the lp user, which must reach the device file.
    ::chmod(root_.c_str(), 0755);
    for (const char* d : {"spool", "cache", "state", "log", "ppd"})
      std::filesystem::create_directory(root_ + "/" + d);
    socket_ = root_ + "/cups.sock";
    writeFile(root_ + "/cupsd.conf",
              "Listen " + socket_ +
                  "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    writeFile(root_ + "/cups-files.conf",
              "FileDevice Yes\nServerRoot " + root_ + "\nRequestRoot " + root_ + "/spool\nCacheDir " + root_ +
                  "/cache\nStateDir " + root_ + "/state\nTempDir " + root_ + "/spool\nErrorLog " + root_ +
                  "/log/error_log\nAccessLog " + root_ + "/log/access_log\nPageLog " + root_ +
                  "/log/page_log\nUser lp\nGroup lp\nSandboxing Relaxed\n");
    writeFile(root_ + "/test.ppd", kPassThroughPpd);
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    cupsSetServer(nullptr);
    if (runProgram({"/usr/sbin/cupsd", "-f", "-c", root_ + "/cupsd.conf", "-s", root_ + "/cups-files.conf"},
                   &pid_) != 0) {
      why = "cupsd did not start";
      return false;
    }
    return true;
  }

  // Adds a queue printing into a file and answers the file's path, once the
  // scheduler really answers: the queue is added and listed. `lpstat -r`
  // alone is no proof, as it says "running" with no scheduler there. A loaded
  // machine can take many seconds to bring cupsd up, hence the long limit.
  std::string addQueue(const std::string& name, bool makeDefault, std::string& why) {
    const std::string out = root_ + "/" + name + ".out";
    writeFile(out, "");
    ::chmod(out.c_str(), 0666);
    const bool listed = waitUntil(kAnswerLimit, [&] {
      return !running() ||
             (runProgram({"lpadmin", "-p", name, "-v", "file://" + out, "-P", root_ + "/test.ppd", "-E"}) == 0 &&
              runProgram({"lpstat", "-p", name}) == 0);
    });
    if (!running()) {
      why = "cupsd ended: " + readFile(root_ + "/log/error_log");
      return "";
    }
    if (!listed) {
      why = "cupsd did not take the queue " + name + " within " + std::to_string(kAnswerLimit.count()) + " s";
      return "";
    }
    if (makeDefault && runProgram({"lpadmin", "-d", name}) != 0) {
      why = "lpadmin could not make " + name + " the default queue";
      return "";
    }
    return out;
  }

  // Waits until the queue has no job left and the device file holds
  // something; answers what it holds.
  static std::string waitForOutput(const std::string& queue, const std::string& file) {
    std::string bytes;
    waitUntil(kAnswerLimit, [&] {
      cups_job_t* jobs = nullptr;
      const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(active > 0 ? active : 0, jobs);
      bytes = readFile(file);
      return active == 0 && !bytes.empty();
    });
    return bytes;
  }

 private:
  static constexpr std::chrono::seconds kAnswerLimit{60};

  // Whether the cupsd started here still runs.
  bool running() {
    int status;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = 0;
    return pid_ > 0;
  }

  std::string root_, socket_;
  pid_t pid_ = 0;
};

class CupsTest : public PrintFixture {
 protected:
  void SetUp() override {
    MAPKOD_NEED(haveProgram("lpadmin") && haveProgram("lpstat") && haveProgram("cupsenable"),
                "the CUPS client tools (lpadmin, lpstat, cupsenable)");
    std::string why;
    MAPKOD_NEED(server.start(why), "the CUPS scheduler cupsd (" + why + ")");
    device = server.addQueue("testq", true, why);
    MAPKOD_NEED(!device.empty(), "a CUPS scheduler that answers (" + why + ")");
  }

  CupsServer server;
  std::string device;
};

TEST_F(CupsTest, DefaultPrinterAndReadinessComeFromTheServer) {
  EXPECT_EQ(GETDEFAULTPRINTER(), "testq");
  EXPECT_EQ(findPrinterQueue("TestQ"), "testq");
  EXPECT_TRUE(printerReady("TESTQ"));
  EXPECT_TRUE(ISPRINTER(rt, systemPrinterServices()));
  ASSERT_EQ(runProgram({"cupsdisable", "testq"}), 0);
  EXPECT_FALSE(printerReady("testq")) << "a stopped queue";
  ASSERT_EQ(runProgram({"cupsenable", "testq"}), 0);
  ASSERT_EQ(runProgram({"cupsreject", "testq"}), 0);
  EXPECT_FALSE(printerReady("testq")) << "a queue that takes no jobs";
  EXPECT_FALSE(printerReady("nosuchq"));
}

TEST_F(CupsTest, RawAndGraphicPrintsArriveAtTheQueuesDevice) {
  // The program's own printing set-up, on the server of this test.
  registerPrint(rt);
  const PrinterServices cups = systemPrinterServices();
  const std::string report = "\r\nM INDEKS    NAZWA\r\n" + std::string(68, '-') +
                             "\r\n1 AB000001  Zabawki \x1b(s3Bdrewniane\x1b(s0B z\b.\r\n\r\n\x0c\r\n";
  dir.write("zdublowa.prn", report);

  // Raw: the queue's name in any case; the job leaves when the printer file closes.
  dir.write("racho.ini", "[System]\r\nPrinterName=TESTQ\r\n");
  ASSERT_TRUE(FILETOPRINTER(rt, cups, Value("zdublowa.prn")));
  EXPECT_EQ(CupsServer::waitForOutput("testq", device), "\r\n" + report);
  EXPECT_FALSE(dir.exists("TESTQ.prn"));

  // Graphic: the default printer, a PDF document.
  writeFile(device, "");
  dir.write("racho.ini", "[System]\r\nPrinterName=DEFAULT\r\nPrinterType=WIN32\r\n");
  ASSERT_TRUE(FILETOPRINTER(rt, cups, Value("zdublowa.prn")));
  const std::string pdf = CupsServer::waitForOutput("testq", device);
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  MAPKOD_NEED(haveProgram("qpdf") && haveProgram("pdftotext"), "qpdf and pdftotext");
  const std::string copy = dir.path() + "/arrived.pdf";
  writeFile(copy, pdf);
  EXPECT_TRUE(commandOutput("qpdf --check '" + copy + "' >/dev/null")) << "qpdf finds the PDF broken";
  const auto text = commandOutput("pdftotext -layout '" + copy + "' -");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("M INDEKS    NAZWA"), std::string::npos) << *text;
  EXPECT_NE(text->find("Zabawki drewniane ż"), std::string::npos) << *text;
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(CupsTest, AJobTheQueueRefusesIsToldOnBothPaths) {
  dir.write("r.prn", "a line\r\n");
  ASSERT_EQ(runProgram({"cupsreject", "testq"}), 0);

  // Raw: the job leaves when the printer file closes, and its refusal is a
  // write error of that printer file.
  installPrinterOutput(rt);
  SET(rt, SET_PRINTFILE, "testq");
  ASSERT_TRUE(rt.out.printerOpen()) << "the name is taken as the queue";
  SET(rt, SET_CONSOLE, false);
  SET(rt, SET_PRINTER, true);
  rt.out.qout(rt, {Value("a line")});
  SET(rt, SET_PRINTER, false);
  SET(rt, SET_CONSOLE, true);
  SET(rt, SET_PRINTFILE, "");
  ASSERT_EQ(errors->reports.size(), 1u);
  EXPECT_EQ(errors->reports[0].text(), "Error BASE/2016  Write error: testq");

  // Graphic: the PDF job, refused at the end of the document.
  keys({K_ENTER});
  W32TYPEFILE(rt, Value("r.prn"), "testq", 0, 0, 999999, systemPrinterServices().newDevice);
  EXPECT_EQ(term().pending(), 0u) << "a message took the key";
  ASSERT_FALSE(term().shots.empty());
  std::string shown;
  for (const auto& row : term().shots.back().rows) shown += row + "\n";
  EXPECT_NE(shown.find("Drukarka nie przyjela wydruku"), std::string::npos) << shown;
  EXPECT_EQ(errors->reports.size(), 1u);
}

}  // namespace
