// GoogleTest's main, with its printer kept on the real standard output while
// the harness has the game's standard output in a file.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "desktop.h"
#include "spawn_child.h"

// zarn_tests --leave-a-game GAME: starts GAME (in its folder, headless) as
// a test starts its children, and once it runs ends at once, as a test that
// crashes or that ctest stops ends (WindowsChildren's test).
int leave_a_game(const std::string &game) {
  namespace fs = std::filesystem;
  std::vector<std::string> env = environment_now();
  env.push_back("SDL_VIDEODRIVER=dummy");
  std::thread([=] {
    run_child({game}, fs::path(game).parent_path().string(), &env, 600000);
  }).detach();
  // Once it is seen running and tied to this program (or, if it never is
  // tied, after half a minute), this program ends.
  std::string name = fs::path(game).filename().string();
  bool seen = false;
  for (int tries = 0; tries < 300; tries++) {
    std::vector<unsigned long> ids = processes_named(name);
    seen = seen || !ids.empty();
    if (!ids.empty() && ends_with_this_program(ids[0]))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  TerminateProcess(GetCurrentProcess(), seen ? 3 : 4);
  return 4;
}

// The Windows platform says once, on standard error, where it keeps the
// handicap; said here, before any test reads standard error.
void say_where_the_handicap_is_kept() {
  harness::Sandbox box;
  std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(box.dir);
  sys_find_files();
  std::filesystem::current_path(back);
}
#endif

namespace {

class Forwarder : public ::testing::TestEventListener {
public:
  explicit Forwarder(TestEventListener *inner) : inner_(inner) {}

private:
  template <class F> void on_real_stdout(F f) {
    harness::RealStdout real;
    f();
  }
  void OnTestProgramStart(const ::testing::UnitTest &u) override {
    on_real_stdout([&] { inner_->OnTestProgramStart(u); });
  }
  void OnTestIterationStart(const ::testing::UnitTest &u, int i) override {
    on_real_stdout([&] { inner_->OnTestIterationStart(u, i); });
  }
  void OnEnvironmentsSetUpStart(const ::testing::UnitTest &u) override {
    on_real_stdout([&] { inner_->OnEnvironmentsSetUpStart(u); });
  }
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &u) override {
    on_real_stdout([&] { inner_->OnEnvironmentsSetUpEnd(u); });
  }
  void OnTestSuiteStart(const ::testing::TestSuite &t) override {
    on_real_stdout([&] { inner_->OnTestSuiteStart(t); });
  }
  void OnTestStart(const ::testing::TestInfo &t) override {
    on_real_stdout([&] { inner_->OnTestStart(t); });
  }
  void OnTestPartResult(const ::testing::TestPartResult &r) override {
    on_real_stdout([&] { inner_->OnTestPartResult(r); });
  }
  void OnTestEnd(const ::testing::TestInfo &t) override {
    on_real_stdout([&] { inner_->OnTestEnd(t); });
  }
  void OnTestSuiteEnd(const ::testing::TestSuite &t) override {
    on_real_stdout([&] { inner_->OnTestSuiteEnd(t); });
  }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest &u) override {
    on_real_stdout([&] { inner_->OnEnvironmentsTearDownStart(u); });
  }
  void OnEnvironmentsTearDownEnd(const ::testing::UnitTest &u) override {
    on_real_stdout([&] { inner_->OnEnvironmentsTearDownEnd(u); });
  }
  void OnTestIterationEnd(const ::testing::UnitTest &u, int i) override {
    on_real_stdout([&] { inner_->OnTestIterationEnd(u, i); });
  }
  void OnTestProgramEnd(const ::testing::UnitTest &u) override {
    on_real_stdout([&] { inner_->OnTestProgramEnd(u); });
  }
  std::unique_ptr<TestEventListener> inner_;
};

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
  if (argc == 3 && std::strcmp(argv[1], "--leave-a-game") == 0)
    return leave_a_game(argv[2]);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  harness::pictures(); // while the tree can still be read
#ifdef _WIN32
  say_where_the_handicap_is_kept();
#endif
  auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
  listeners.Append(
      new Forwarder(listeners.Release(listeners.default_result_printer())));
  return RUN_ALL_TESTS();
}
