/*
 * Builds X.509 certificates with OpenSSL and writes them as PEM files. The constructor makes a
 * self-signed authority and stores its certificate and key; Issue reads both back, makes a fresh
 * key and certificate for a host and has the authority, or the certificate itself, sign it. In
 * both paths the order is key, certificate, extensions, signature, files. A failed step that is
 * checked throws, and the owning pointers free what was made so far.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vanguard {
namespace {

namespace fs = std::filesystem;

// Lets unique_ptr release OpenSSL objects, also when Require throws halfway through.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making a test certificate: ") + what);
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Require(key != nullptr, "no key");
  return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Gives the extension its surroundings: a value such as "hash" is worked out from the subject's
  // public key, so the key must be set on the certificate before this is called.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Require(extension != nullptr, "bad extension");
  // The certificate takes a copy, placed last by the -1, so the extension made here still has to
  // be freed.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Valid from a minute ago (clocks differ a little) for a day.
Certificate NewCertificate(const std::string& common_name, EVP_PKEY* key, long serial) {
  Certificate certificate(X509_new());
  Require(certificate != nullptr, "no certificate");
  // The field counts from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  // The certificate takes its own reference to the key, so the caller goes on owning the one it
  // passed.
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  return certificate;
}

// Has to come last: the signature covers the names and extensions, and a later change would make
// it invalid. The issuer name is copied from the issuer's subject, which is how a verifier finds
// the authority.
void Sign(X509* certificate, X509* issuer, EVP_PKEY* issuer_key) {
  X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
  Require(X509_sign(certificate, issuer_key, EVP_sha256()) > 0, "cannot sign");
}

void Write(const fs::path& file, X509* certificate) {
  FILE* out = std::fopen(file.c_str(), "w");
  Require(out != nullptr, "cannot write the certificate");
  const bool ok = PEM_write_X509(out, certificate) == 1;
  // Closed before the result is checked, because Require may throw and would leave the file open.
  std::fclose(out);
  Require(ok, "cannot write the certificate");
}

void Write(const fs::path& file, EVP_PKEY* key) {
  FILE* out = std::fopen(file.c_str(), "w");
  Require(out != nullptr, "cannot write the key");
  // No cipher and no passphrase, so the key is written unencrypted and a server can load it
  // without a prompt.
  const bool ok = PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(out);
  Require(ok, "cannot write the key");
}

Key Read(const fs::path& file) {
  FILE* in = std::fopen(file.c_str(), "r");
  Require(in != nullptr, "cannot read the key");
  Key key(PEM_read_PrivateKey(in, nullptr, nullptr, nullptr));
  std::fclose(in);
  Require(key != nullptr, "cannot read the key");
  return key;
}

Certificate ReadCertificate(const fs::path& file) {
  FILE* in = std::fopen(file.c_str(), "r");
  Require(in != nullptr, "cannot read the certificate");
  Certificate certificate(PEM_read_X509(in, nullptr, nullptr, nullptr));
  std::fclose(in);
  Require(certificate != nullptr, "cannot read the certificate");
  return certificate;
}

}  // namespace

// The paths are built from dir_, not from the parameter, which has been moved from by then; this
// relies on dir_ being declared first.
TestCertificates::TestCertificates(fs::path dir)
    : dir_(std::move(dir)), authority_(dir_ / "ca.pem"), authority_key_(dir_ / "ca.key") {
  const Key key = NewKey();
  const Certificate certificate = NewCertificate("Endless Vanguard test authority", key.get(), 1);
  // The authority is its own issuer, so it fills both places. CA:TRUE and keyCertSign are what let
  // verifiers accept certificates it has signed.
  AddExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
  Sign(certificate.get(), certificate.get(), key.get());
  Write(authority_, certificate.get());
  Write(authority_key_, key.get());
}

TestCertificates::Issued TestCertificates::Issue(const std::string& host, bool self_signed) {
  ++issued_;
  const Key key = NewKey();
  // The authority has serial 1, so the first certificate issued gets 2 and the next 3, each
  // distinct under the same issuer.
  const Certificate certificate = NewCertificate(host, key.get(), 1 + issued_);
  const Certificate authority = ReadCertificate(authority_);
  const Key authority_key = Read(authority_key_);
  // Chosen together with the signing key below: the issuer's name and key must belong to the same
  // party, or the signature would not verify.
  X509* issuer = self_signed ? certificate.get() : authority.get();
  AddExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
  // Clients match the host against this name, so "localhost" becomes "DNS:localhost".
  AddExtension(certificate.get(), issuer, NID_subject_alt_name, ("DNS:" + host).c_str());
  Sign(certificate.get(), issuer, self_signed ? key.get() : authority_key.get());
  // The first call writes server-1.pem and server-1.key; the number grows with each call, so
  // earlier files stay usable.
  const std::string stem = "server-" + std::to_string(issued_);
  Issued files{dir_ / (stem + ".pem"), dir_ / (stem + ".key")};
  Write(files.certificate, certificate.get());
  Write(files.key, key.get());
  return files;
}

}  // namespace vanguard
