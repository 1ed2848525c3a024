// A fresh folder for one test, removed with everything in it afterwards,
// also when the test is killed before it could remove it (cleanup.h).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/cleanup.h"

// Owns one folder path from construction to destruction; names are joined to it on each call and
// no file stays open between calls.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "seesaw-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so pattern names the real folder afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::filesystem::filesystem_error("mkdtemp", pattern, {errno, std::generic_category()});
    path_ = pattern;
    cleanup::Watch(path_);
  }
  ~TempDir() {
    // Removed before it is forgotten, so a kill between the two steps still finds the folder
    // watched.
    cleanup::RemoveFolder(path_);
    cleanup::Forget(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, just like an empty one; Exists tells them apart.
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

 private:
  std::string path_;
};
