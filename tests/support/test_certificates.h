#pragma once

#include <filesystem>
#include <string>

namespace vanguard {

// A certificate authority made for one test, and the server certificates it signs, as PEM
// files in a folder; nothing on the machine trusts it unless told to. Keys are P-256, made
// fresh each time, so a certificate is ready in milliseconds.
class TestCertificates final {
 public:
  struct Issued {
    std::filesystem::path certificate;
    std::filesystem::path key;
  };

  // Makes the authority in `dir` (which must exist).
  explicit TestCertificates(std::filesystem::path dir);

  // The authority's certificate, for a client to trust.
  const std::filesystem::path& authority() const { return authority_; }

  // A server certificate valid for the one DNS name `host`, signed by the authority; or by
  // itself when `self_signed`, which nobody trusts.
  Issued Issue(const std::string& host, bool self_signed = false);

 private:
  std::filesystem::path dir_;
  std::filesystem::path authority_;
  std::filesystem::path authority_key_;
  int issued_ = 0;
};

}  // namespace vanguard
