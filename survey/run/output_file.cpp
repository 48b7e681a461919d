/*
 * Writes a file under a temporary name and renames it over the target once complete. The
 * constructor creates the temporary file, write appends to it, and commit flushes, syncs, closes
 * and renames. Without a successful commit the destructor deletes the temporary file. commit gives
 * up the stream, so it comes once, after the last write.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::runtime_error failure(const std::string& what, const std::string& path, int error) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

}  // namespace

OutputFile::OutputFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
  const size_t slash = finalPath_.find_last_of('/');
  // The same folder keeps the rename within one filesystem: "out/a.csv" is written as
  // "out/.a.csv." and six characters chosen by mkstemp.
  const std::string folder = slash == std::string::npos ? "" : finalPath_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath_ : finalPath_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) throw failure("cannot create a file beside", finalPath_, errno);
  temporaryPath_ = buffer.data();
  // mkstemp makes the file private; give it the mode a plain create would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "w");
  if (stream_ == nullptr) {
    // Saved first, as close and unlink may overwrite errno.
    const int error = errno;
    close(fd);
    unlink(temporaryPath_.c_str());
    throw failure("cannot write", temporaryPath_, error);
  }
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
}

void OutputFile::write(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
    failed_ = true;
    throw failure("cannot write", finalPath_, errno != 0 ? errno : EIO);
  }
}

void OutputFile::commit() {
  errno = 0;
  bool written = !failed_ && std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
  int error = errno;
  // Closes even after a failure, but keeps the earlier error as the reason.
  if (std::fclose(stream_) != 0 && written) {
    written = false;
    error = errno;
  }
  stream_ = nullptr;
  if (!written) throw failure("cannot write", finalPath_, error != 0 ? error : EIO);
  if (std::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0)
    throw failure("cannot rename into", finalPath_, errno);
  temporaryPath_.clear();
}

void writeFileAtomically(const std::string& path, const std::string& text) {
  OutputFile file(path);
  file.write(text);
  file.commit();
}
