// Every test process runs in a fresh folder of its own, so a test that makes
// the kit write a file by bare name (the error log, the score file) never
// writes into the source tree and never sees another test's files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    char name[] = "/tmp/vantrel-test-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    folder_ = name;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    if (folder_.empty()) return;
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
  std::filesystem::path previous_;
};

const auto* const kScratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

}  // namespace
