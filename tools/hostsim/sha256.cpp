/*
 * Computes the SHA-256 and the size of a file with the Windows CNG functions. DigestFile opens the
 * file and a hash object, HashFile feeds the content through in blocks, and Hex writes out the
 * result. A failure at any step gives nullopt, not a partial digest.
 */
#include "tools/hostsim/sha256.h"

#include <windows.h>
// Kept after windows.h, which it needs.
#include <bcrypt.h>

#include <memory>
#include <vector>

namespace kestrave::hostsim {
namespace {

struct Closer {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using File = std::unique_ptr<void, Closer>;

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // High half first: 0x3A becomes "3a".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Hashes everything `file` yields; false when reading or hashing fails.
bool HashFile(HANDLE file, BCRYPT_HASH_HANDLE hash, std::uint64_t& size) {
  std::vector<unsigned char> buffer(64 * 1024);
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, the only way to true; a failed read
  // leaves the loop.
  while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    if (got == 0) return true;
    if (BCryptHashData(hash, buffer.data(), got, 0) != 0) return false;
    size += got;
  }
  return false;
}

}  // namespace

std::optional<FileDigest> DigestFile(const std::wstring& path) {
  File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    // INVALID_HANDLE_VALUE is not null, so without this the destructor would pass it to
    // CloseHandle.
    file.release();
    return std::nullopt;
  }
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
    return std::nullopt;
  BCRYPT_HASH_HANDLE hash = nullptr;
  FileDigest digest;
  unsigned char value[32];
  bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  ok = ok && HashFile(file.get(), hash, digest.size);
  ok = ok && BCryptFinishHash(hash, value, sizeof value, 0) == 0;
  // Reached after a failure too, so the hash and then its provider are released on both outcomes.
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) return std::nullopt;
  digest.sha256 = Hex(value, sizeof value);
  return digest;
}

}  // namespace kestrave::hostsim
