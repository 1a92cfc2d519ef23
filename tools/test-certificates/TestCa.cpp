#include "TestCa.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace veltrane::testing {
namespace {

struct KeyFree { void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); } };
struct CertFree { void operator()(X509* cert) const { X509_free(cert); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EC key generation failed");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "certificate extension refused");
    const int added = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    check(added == 1, "certificate extension not added");
}

// issuer/issuerKey null: self-signed.
Cert makeCert(EVP_PKEY* key, const char* commonName, long serial, bool isCa, const char* subjectAltName,
              X509* issuer, EVP_PKEY* issuerKey)
{
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new failed");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Veltrane test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (isCa) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyAgreement");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName);
    }
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "certificate signing failed");
    return cert;
}

void writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "cannot create a certificate file");
    const bool ok = cert ? PEM_write_X509(file, cert) == 1
                         : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    check(std::fclose(file) == 0 && ok, "cannot write a certificate file");
}

std::string join(const std::string& folder, const char* name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

} // namespace

bool makeTestCa(const std::string& folder, TestCaFiles& files, std::string& error)
{
    try {
        const Key caKey = newKey();
        const Cert ca = makeCert(caKey.get(), "Veltrane Test CA", 1, true, nullptr, nullptr, nullptr);
        const Key serverKey = newKey();
        const Cert server = makeCert(serverKey.get(), "127.0.0.1", 2, false, "IP:127.0.0.1,DNS:localhost",
                                     ca.get(), caKey.get());
        const Key wrongKey = newKey();
        const Cert wrong = makeCert(wrongKey.get(), "wrong-host.invalid", 3, false, "DNS:wrong-host.invalid",
                                    ca.get(), caKey.get());
        const Key selfKey = newKey();
        const Cert self = makeCert(selfKey.get(), "127.0.0.1", 4, false, "IP:127.0.0.1", nullptr, nullptr);

        TestCaFiles made;
        made.caCert = join(folder, "ca.pem");
        made.serverCert = join(folder, "good.pem");
        made.serverKey = join(folder, "good.key");
        made.wrongNameCert = join(folder, "wrong-name.pem");
        made.wrongNameKey = join(folder, "wrong-name.key");
        made.selfSignedCert = join(folder, "self-signed.pem");
        made.selfSignedKey = join(folder, "self-signed.key");
        writePem(made.caCert, ca.get(), nullptr);
        writePem(made.serverCert, server.get(), nullptr);
        writePem(made.serverKey, nullptr, serverKey.get());
        writePem(made.wrongNameCert, wrong.get(), nullptr);
        writePem(made.wrongNameKey, nullptr, wrongKey.get());
        writePem(made.selfSignedCert, self.get(), nullptr);
        writePem(made.selfSignedKey, nullptr, selfKey.get());
        files = made;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

const TestCaFiles& sharedTestCa()
{
    static const TestCaFiles files = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "veltrane-test-ca-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            throw std::runtime_error("test CA: no temporary folder");
        TestCaFiles made;
        std::string error;
        if (!makeTestCa(folder, made, error))
            throw std::runtime_error("test CA: " + error);
        setenv("SSL_CERT_FILE", made.caCert.c_str(), 1);
        static const std::string madeFolder = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(madeFolder, ignored);
        });
        return made;
    }();
    return files;
}

} // namespace veltrane::testing
