/*
 * Makes the OpenSSL contexts for both ends of a connection and ties a client's stream to the host
 * it means to reach. Both factories set the lowest TLS version before anything else and turn a
 * failed load into a std::runtime_error. ExpectPeer works on one stream, not on the shared
 * context, and has to run before the client's handshake, which sends the server name and checks
 * the certificate.
 */
#include "server/http/maybe_tls_stream.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>

#include <stdexcept>

namespace vanguard::backend {
namespace {

namespace ssl = boost::asio::ssl;

// Nothing older: every peer of ours is this game or this server.
void RequireModernTls(ssl::context& context) {
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
}

}  // namespace

std::unique_ptr<ssl::context> MaybeTlsStream::ServerContext(
    const std::filesystem::path& certificate_chain, const std::filesystem::path& private_key) {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  RequireModernTls(*context);
  boost::system::error_code ec;
  context->use_certificate_chain_file(certificate_chain.string(), ec);
  if (ec) {
    throw std::runtime_error("cannot use the certificate " + certificate_chain.string() + ": " +
                             ec.message());
  }
  context->use_private_key_file(private_key.string(), ssl::context::pem, ec);
  if (ec) {
    throw std::runtime_error("cannot use the private key " + private_key.string() + ": " +
                             ec.message());
  }
  return context;
}

std::unique_ptr<ssl::context> MaybeTlsStream::ClientContext(const std::filesystem::path& extra_ca) {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  RequireModernTls(*context);
  // Without peer verification a client's handshake would go through with any certificate, and the
  // host that ExpectPeer sets would stop nothing.
  context->set_verify_mode(ssl::verify_peer);
  boost::system::error_code ec;
  context->set_default_verify_paths(ec);
  if (ec)
    throw std::runtime_error("cannot read the system's certificate authorities: " + ec.message());
  if (!extra_ca.empty()) {
    context->load_verify_file(extra_ca.string(), ec);
    if (ec) {
      throw std::runtime_error("cannot read the certificate authority " + extra_ca.string() + ": " +
                               ec.message());
    }
  }
  return context;
}

bool MaybeTlsStream::ExpectPeer(const std::string& host) {
  if (!tls()) return true;
  SSL* ssl = std::get<Tls>(stream_).native_handle();
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // A wildcard must be a whole label: *.example.com can match, w*.example.com cannot.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  boost::system::error_code not_an_address;
  boost::asio::ip::make_address(host, not_an_address);
  if (!not_an_address) return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
  // Server name indication is for names only; an address is never sent as one.
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
         X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

}  // namespace vanguard::backend
