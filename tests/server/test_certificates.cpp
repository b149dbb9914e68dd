// The test certificates, made with the openssl command line.
#include "test_certificates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace testkit {

// Builds one shell command line that makes a self-signed authority, then a server key with a
// signing request, and signs that request with the authority. The steps are joined by &&, so the
// first failure ends the chain and reaches the assertion.
void makeCertificates(const std::filesystem::path& dir) {
    const std::string d = dir.string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(dir / "ext.cnf")
        << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n";
    // -nodes leaves the keys without a passphrase, so no program stops to ask for one.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string script = "cd '" + d + "' && openssl req -x509" + ec +
                               " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Duelvane Test CA'" +
                               " && openssl req" + ec +
                               " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'" +
                               " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
                               "-CAcreateserial -out server.pem -days 2" +
                               " -extfile ext.cnf";
    ASSERT_EQ(std::system(("(" + script + ") >'" + d + "/openssl.log' 2>&1").c_str()), 0)
        << "openssl failed; see " << d << "/openssl.log";
}

}  // namespace testkit
