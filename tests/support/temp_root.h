#pragma once
// A private $QVNX_ROOT for one test: a fresh temp directory, set as QVNX_ROOT for the test's life and
// removed afterwards (the previous value is restored).

#include <filesystem>
#include <string>

namespace qvnx::testing {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string previous_;
  bool had_previous_ = false;
};

// A fresh temp directory (removed by the caller or left for the OS); `tag` goes into its name. Kept
// short so that Unix socket paths below it stay under their length limit.
std::filesystem::path MakeTempDir(const std::string& tag);

}  // namespace qvnx::testing
