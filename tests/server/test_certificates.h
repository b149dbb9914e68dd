// Test helper: a certificate authority made for the test and a certificate for 127.0.0.1 signed
// by it, for the HTTPS paths of the server, the stand-in and the client.
#pragma once

#include <filesystem>

namespace testkit {

// Writes ca.pem, ca.key, server.pem and server.key into dir, with openssl. Fails the running
// test (gtest ASSERT) when openssl fails.
void makeCertificates(const std::filesystem::path& dir);

}  // namespace testkit
