/*
 * Passes each step on to the AtomicFile that Open creates and turns a failure into false with
 * errno kept; before Open, the later steps return false and leave error() as it was.
 */
#include "common/csv/replacement_file.h"

#include <cerrno>

ReplacementFile::ReplacementFile(std::filesystem::path target, unsigned mode)
    : target_(std::move(target)), mode_(mode) {}

bool ReplacementFile::Fail() {
  error_ = errno;
  return false;
}

bool ReplacementFile::Open() {
  file_.emplace(target_, mode_);
  return file_->fd() >= 0 || Fail();
}

bool ReplacementFile::Append(std::string_view data) { return file_ && (file_->Write(data) || Fail()); }

bool ReplacementFile::Close() { return file_ && (file_->Close() || Fail()); }

bool ReplacementFile::Rename() { return file_ && (file_->Commit() || Fail()); }
