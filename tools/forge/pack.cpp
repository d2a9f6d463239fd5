// pack.cpp: the libzip writer.
#include "pack.hpp"

#include <zip.h>

#include <filesystem>
#include <stdexcept>

namespace marovel::forge {

namespace {

// Adds libzip's error text and discards the open archive, so nothing half written is left at the
// path, then throws.
[[noreturn]] void fail(zip_t* archive, const std::string& what) {
  std::string message = "forge: " + what;
  if (archive) message += ": " + std::string(zip_strerror(archive));
  if (archive) zip_discard(archive);
  throw std::runtime_error(message);
}

}  // namespace

void writeArchive(const std::string& path, const std::vector<Member>& members) {
  std::error_code ignored;
  // Removes any earlier file first. The error is ignored, so a path that does not exist yet is not
  // a failure.
  std::filesystem::remove(path, ignored);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_error_t ze;
    // When opening fails there is no archive to ask for its error, so the raw code is turned into
    // text through a zip_error_t.
    zip_error_init_with_code(&ze, error);
    const std::string message = "forge: cannot create " + path + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw std::runtime_error(message);
  }
  for (const Member& m : members) {
    // The buffers outlive zip_close, which reads them.
    zip_source_t* source = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
    if (!source) fail(archive, "cannot add " + m.name);
    const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // If zip_file_add fails, the archive has not taken the source, so it is freed here before
      // failing.
      zip_source_free(source);
      fail(archive, "cannot add " + m.name);
    }
    const zip_uint64_t i = zip_uint64_t(index);
    // Stored members use level 0; all other members are deflated at level 6.
    if (zip_set_file_compression(archive, i, m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, m.stored ? 0 : 6) != 0)
      fail(archive, "cannot set the method of " + m.name);
    if (zip_file_set_dostime(archive, i, kMemberDosTime, kMemberDosDate, 0) != 0)
      fail(archive, "cannot set the time of " + m.name);
  }
  // zip_close is where the data is actually written. On failure the archive stays open, and fail
  // discards it.
  if (zip_close(archive) != 0) fail(archive, "cannot write " + path);
}

}  // namespace marovel::forge
