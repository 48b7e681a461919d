// A file written under a temporary name beside its final one and renamed
// into place only once it is whole, so that an interrupted or failed run
// never leaves a truncated file under the final name.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  // Throws std::runtime_error (with the reason) when the file cannot be made.
  explicit OutputFile(std::string finalPath);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes the text; throws std::runtime_error when the write fails.
  void write(const std::string& text);

  // Closes the file, then renames it into place. Throws
  // std::runtime_error, removing the temporary file, when any write, the
  // close or the rename failed (a full disk, say).
  void commit();

 private:
  std::string finalPath_;
  std::string temporaryPath_;
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
};

// The whole of `text` written to `path` through an OutputFile.
void writeFileAtomically(const std::string& path, const std::string& text);
