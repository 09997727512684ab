// The cryptographic functions against the openssl command line over the same inputs: every
// cipher that both list in key mode, password mode both ways and the key derivation, RSA
// with keys made at run time, the failure texts; the host-name matcher against the
// library's own X509_check_host; the stand-in's exports against the engine's name lists.
#include "network/security.h"
#include "network/security_library.h"
#include "runtime/predefined_names.h"

#include <gtest/gtest.h>

#include "test_support.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>

#include <openssl/x509.h>
#include <openssl/x509v3.h>
#endif

namespace {

// Used by the tests that are not built on Windows, hence the attribute. It lets failures show
// readable text where the bytes are binary.
[[maybe_unused]] std::string Hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a signed char of 0x80 or more would give a negative index. The byte 0xA0
    // gives "a0".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The outcome of one call. After a failure bytes is empty, so a test that compares the decrypted
// text directly also fails when the call did.
struct Cipher {
    bool ok;
    std::string bytes;
    int32_t code;
};

// Runs the engine's cipher on strings. In key mode key holds the raw key bytes, in password mode
// the password. A bits value of 0 leaves the key size to the cipher.
Cipher Crypt(bool decrypt, const std::string &cipher, const std::string &data, const std::string &key, bool password,
           const std::string *salt = nullptr, const std::string *iv = nullptr, uint32_t bits = 0) {
    // Zeroed first, so a salt or IV that was not given stays null with length 0. The request
    // points into the caller's strings and copies nothing.
    QKSecurityCipherRequest rq = {};
    rq.decrypt = decrypt;
    rq.cipher = cipher.c_str();
    rq.data = reinterpret_cast<const uint8_t *>(data.data());
    rq.length = uint32_t(data.size());
    rq.key = reinterpret_cast<const uint8_t *>(key.data());
    rq.key_length = uint32_t(key.size());
    rq.password = password;
    rq.key_bits = bits;
    if (salt != nullptr) {
        rq.salt = reinterpret_cast<const uint8_t *>(salt->data());
        rq.salt_length = uint32_t(salt->size());
    }
    if (iv != nullptr) {
        rq.iv = reinterpret_cast<const uint8_t *>(iv->data());
        rq.iv_length = uint32_t(iv->size());
    }
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    Cipher c = {};
    c.ok = QKSecurityBlockCipher(rq, bytes, length, c.code);
    if (c.ok) {
        // The NUL is one past the reported length and not part of it, so the buffer must hold
        // length + 1 bytes.
        EXPECT_EQ(bytes[length], 0) << "a NUL follows the bytes";
        c.bytes.assign(reinterpret_cast<char *>(bytes), length);
    }
    // Reached after success and failure alike. Freeing null does nothing.
    std::free(bytes);
    return c;
}

// The engine's cipher list as name and bits.
std::vector<std::pair<std::string, int>> EngineCiphers() {
    // Parses one cipher per line: "aes-128-cbc,128" gives that name and 128. An empty list gives
    // an empty vector, which the size check of the list test catches.
    QKStringRef list = nullptr;
    char *error = nullptr;
    EXPECT_TRUE(QKSecurityCipherNames(list, error));
    std::free(error);
    std::vector<std::pair<std::string, int>> out;
    const char *text = list != nullptr ? QKStringGetCString(list) : nullptr;
    std::istringstream lines(text != nullptr ? text : "");
    for (std::string line; std::getline(lines, line);) {
        size_t comma = line.find(',');
        // A line without a comma keeps its whole text as the name and gets -1 bits, which the
        // key-mode test skips.
        out.emplace_back(line.substr(0, comma), comma == std::string::npos ? -1 : std::atoi(line.c_str() + comma + 1));
    }
    QKValueRelease(list);
    return out;
}

class Security : public testing::Test {
protected:
    void SetUp() override {
        // The names are set up for each test and taken down after it. If the security library
        // cannot be loaded, the assertion stops the test before its body runs.
        QKNamesInitialize();
        ASSERT_TRUE(QKSecurityInitialize()) << "the security library beside the tests";
    }
    void TearDown() override { QKNamesFinalize(); }
};

TEST_F(Security, CipherListHoldsLowerCaseNamesWithKeySizes) {
    auto ciphers = EngineCiphers();
    // A floor rather than an exact count, since the list depends on the library. It also keeps the
    // loop below from passing on an empty list.
    ASSERT_GT(ciphers.size(), 20u);
    bool aes = false;
    for (auto &[name, bits] : ciphers) {
        EXPECT_TRUE(name[0] >= 'a' && name[0] <= 'z') << name;
        aes = aes || (name == "aes-128-cbc" && bits == 128);
    }
    EXPECT_TRUE(aes) << "aes-128-cbc,128";
}

// The failures the scripts see, each with its code or none.
TEST_F(Security, BlockCipherFailures) {
    // aes-256 takes 32 bytes, so the 31-byte key is one short and the other is exact.
    std::string key31(31, 'k'), key32(32, 'k');
    // A code of 0 stands for a failure without a code. The rows with 2049 bits are one above the
    // largest size accepted below. Sizes of 4 and 7 bits both come to 0 bytes when divided by 8.
    struct Case {
        const char *cipher;
        const std::string *key;
        bool password;
        uint32_t bits;
        int32_t code;
    } cases[] = {
        {"nosuch", &key32, true, 0, kQKSecurityErrorCipherName},
        {"aes-256-cbc", &key31, false, 0, kQKSecurityErrorKeySize},
        {"aes-256-cbc", &key32, false, 2049, 0},
        {"aes-256-cbc", &key32, true, 2049, 0},
        // A key size that would make a key of no bytes (the library's RC4 reads past one).
        {"rc4", &key32, false, 4, 0},
        {"rc4", &key32, true, 7, 0},
    };
    for (const Case &c : cases) {
        Cipher out = Crypt(false, c.cipher, "hello", *c.key, c.password, nullptr, nullptr, c.bits);
        EXPECT_FALSE(out.ok) << c.cipher << " " << c.bits;
        EXPECT_EQ(out.code, c.code) << c.cipher << " " << c.bits;
    }
    // A variable key length: blowfish takes 2048 bits, a key buffer of 256 bytes.
    std::string long_key(256, 'x');
    // The key has 256 bytes, 256 * 8 = 2048 bits, so it fits the request exactly. Decryption must
    // ask for the same size, or it would work with another key.
    Cipher bf = Crypt(false, "bf-cbc", "hello", long_key, false, nullptr, nullptr, 2048);
    ASSERT_TRUE(bf.ok);
    EXPECT_EQ(Crypt(true, "bf-cbc", bf.bytes, long_key, false, nullptr, nullptr, 2048).bytes, "hello");
    // In password mode the 2048 bits are derived from "pw", so here the derivation has to fill all
    // 256 bytes.
    Cipher bf_password = Crypt(false, "bf-cbc", "hello", "pw", true, nullptr, nullptr, 2048);
    ASSERT_TRUE(bf_password.ok);
    EXPECT_EQ(Crypt(true, "bf-cbc", bf_password.bytes, "pw", true, nullptr, nullptr, 2048).bytes, "hello");
}

TEST_F(Security, PasswordFormCarriesItsSalt) {
    Cipher out = Crypt(false, "aes-256-cbc", "hello", "pw", true);
    ASSERT_TRUE(out.ok);
    // 8 bytes of "Salted__", 8 bytes of salt and one block of 16, to which "hello" is padded, make
    // 32.
    ASSERT_EQ(out.bytes.size(), 32u);
    EXPECT_EQ(out.bytes.substr(0, 8), "Salted__");
    // No salt is passed, so it has to be read from the header to derive the same key.
    EXPECT_EQ(Crypt(true, "aes-256-cbc", out.bytes, "pw", true).bytes, "hello");
    // A given salt shorter than 8 bytes is zero-padded, and a header's salt yields to it.
    std::string short_salt = "ab", padded = std::string("ab") + std::string(6, '\0');
    Cipher a = Crypt(false, "aes-128-cbc", "data", "pw", true, &short_salt);
    Cipher b = Crypt(false, "aes-128-cbc", "data", "pw", true, &padded);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.bytes.substr(8, 8), padded);
    // Without the header, decryption needs the salt.
    std::string body = a.bytes.substr(16);
    EXPECT_EQ(Crypt(true, "aes-128-cbc", body, "pw", true, &short_salt).bytes, "data");
}

#ifndef _WIN32

// The whole file in binary. A missing file gives an empty string, which tests can check for after
// a command that should have made it.
std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string &path, const std::string &bytes) {
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before a command reads it. Older contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the command; its standard output, and whether it exited 0.
bool Shell(const std::string &command, std::string &r_output) {
    r_output.clear();
    // Standard error is thrown away, so r_output holds the command's output alone and expected
    // refusals do not clutter the test log.
    FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        r_output.append(buffer, n);
    // pclose waits for the command and returns its status, which is 0 only when it ended normally
    // with exit code 0.
    return pclose(pipe) == 0;
}

// The tool with the legacy ciphers too, as the stand-in loads them.
const char kEnc[] = "openssl enc -provider default -provider legacy -";

// Per process: the test runner may run this program's tests side by side.
std::string Scratch(const std::string &name) {
    return QKTestTempDir() + "/security_test_" + std::to_string(getpid()) + "_" + name;
}

std::set<std::string> OpensslEncCiphers() {
    std::string text;
    EXPECT_TRUE(Shell("openssl enc -list", text));
    std::set<std::string> out;
    std::istringstream words(text);
    // The list is headed by ordinary words and prints each cipher with a dash. Only dashed words
    // are taken, without the dash, so that "-aes-128-cbc" compares equal to the engine's name.
    for (std::string w; words >> w;)
        if (w[0] == '-')
            out.insert(w.substr(1));
    return out;
}

// Key mode over every cipher both know: the same bytes as openssl enc, both ways.
TEST_F(Security, KeyModeMatchesOpensslEncForEveryCipher) {
    std::set<std::string> theirs = OpensslEncCiphers();
    // 68 bytes, a multiple of neither 8 nor 16, so block ciphers have to pad the last block and a
    // difference in padding shows.
    std::string plain = "The quick brown fox jumps over the lazy dog, twice over: 0123456789.";
    std::string in = Scratch("plain"), out = Scratch("cipher");
    Spit(in, plain);
    // A fixed IV of A0 to AF. With the key fixed as well, both sides must give identical bytes.
    std::string iv(16, '\0');
    for (int i = 0; i < 16; i++)
        iv[size_t(i)] = char(0xA0 + i);
    int compared = 0;
    for (auto &[name, bits] : EngineCiphers()) {
        if (bits <= 0 || !theirs.count(name))
            continue;
        // The key is exactly as long as the engine's list says, 16 bytes for 128 bits, so this
        // test also checks the listed sizes. Its bytes run 01, 08, 0F and so on, which keeps the
        // parts of a multi-part key different.
        std::string key(size_t(bits / 8), '\0');
        for (size_t i = 0; i < key.size(); i++)
            key[i] = char(i * 7 + 1);
        std::string expected;
        // kEnc ends in a dash, so the cipher's name is appended directly to form the option. The
        // result goes to the file, and expected takes only what the tool prints until the file is
        // read below.
        if (!Shell(kEnc + name + " -K " + Hex(key) + " -iv " + Hex(iv) + " -in " + in + " -out " + out,
                   expected))
            continue; // the tool refuses this one (AEAD, wrap modes)
        expected = Slurp(out);
        Cipher ours = Crypt(false, name, plain, key, false, nullptr, &iv);
        ASSERT_TRUE(ours.ok) << name;
        EXPECT_EQ(Hex(ours.bytes), Hex(expected)) << name;
        // Decrypts the tool's bytes and not our own, so an error made the same way in both
        // directions cannot cancel out.
        Cipher back = Crypt(true, name, expected, key, false, nullptr, &iv);
        EXPECT_EQ(back.bytes, plain) << name;
        compared++;
    }
    // Ciphers may be skipped above for several reasons. This floor keeps the test from passing
    // when nearly all of them were.
    EXPECT_GT(compared, 40) << "ciphers compared with openssl enc";
}

// Password mode: our output decrypts with the tool, the tool's with us, and a given salt
// derives the same key and IV (the outputs are byte-equal).
TEST_F(Security, PasswordModeMatchesOpensslEnc) {
    std::string plain = "secret text of some length, not a block multiple";
    std::string in = Scratch("pplain"), out = Scratch("pcipher"), back = Scratch("pback");
    // Exactly 8 bytes, the full salt size, so no padding comes into play here.
    std::string salt = "\x01\x02\x03\x04\x05\x06\x07\x08";
    for (const char *name : {"aes-256-cbc", "aes-128-ctr", "des-ede3-cbc", "bf-cbc", "rc4", "camellia-192-cbc",
                             "chacha20", "cast5-cbc", "seed-cbc"}) {
        // No salt is given, so the output is checked by decrypting it: the tool takes the salt
        // from our header and must reach the same key.
        Cipher ours = Crypt(false, name, plain, "pw", true);
        ASSERT_TRUE(ours.ok) << name;
        Spit(in, ours.bytes);
        std::string ignored;
        // The digest is named because the derived key depends on it. The engine derives with MD5,
        // so leaving the tool to its own default could give another key.
        ASSERT_TRUE(Shell(std::string(kEnc) + "-d -" + name + " -md md5 -pass pass:pw -in " + in + " -out " + back,
                          ignored))
            << name;
        EXPECT_EQ(Slurp(back), plain) << name;
        Spit(in, plain);
        ASSERT_TRUE(Shell(std::string(kEnc) + name + " -md md5 -pass pass:pw -in " + in + " -out " + out,
                          ignored));
        // The other direction: the tool wrote its salt into the header, and our side must pick it
        // up from there.
        EXPECT_EQ(Crypt(true, name, Slurp(out), "pw", true).bytes, plain) << name;
        ASSERT_TRUE(Shell(std::string(kEnc) + name + " -md md5 -pass pass:pw -S " + Hex(salt) + " -in " +
                              in + " -out " + out,
                          ignored));
        // With a salt given the tool leaves out the header.
        Cipher salted = Crypt(false, name, plain, "pw", true, &salt);
        // Stops the test on a failed or short result. Otherwise substr(16) below would throw for
        // fewer than 16 bytes.
        ASSERT_GE(salted.bytes.size(), 16u);
        EXPECT_EQ(Hex(salted.bytes.substr(0, 16)), Hex("Salted__" + salt));
        // Our output has the 16-byte header and the tool's has none, so only the bytes after it
        // are compared.
        EXPECT_EQ(Hex(salted.bytes.substr(16)), Hex(Slurp(out))) << name;
    }
}

// What -P prints for a salt is what the derivation gives: the key-mode output with the
// printed key and IV equals the password-mode output after its header.
TEST_F(Security, DerivedKeyAndIvMatchOpensslPrint) {
    std::string salt = "saltsalt", plain = "derivation";
    std::string printed;
    // With -P the tool prints the salt, key and IV and encrypts nothing, so no input file is
    // needed.
    ASSERT_TRUE(Shell(std::string(kEnc) + "aes-192-cbc -P -md md5 -pass pass:pw -S " + Hex(salt), printed));
    auto field = [&](const std::string &key) {
        // The newline ties the match to the start of a line, so the same letters elsewhere are not
        // taken. It works because the salt is printed first and the key is not on the first line.
        size_t at = printed.find("\n" + key);
        EXPECT_NE(at, std::string::npos) << key;
        // Looks for the equals sign separately, since there may be spaces between the field's name
        // and the sign.
        size_t from = printed.find('=', at) + 1;
        std::string hex;
        for (size_t i = from; i < printed.size() && std::isxdigit(static_cast<unsigned char>(printed[i])); i++)
            hex += printed[i];
        std::string bytes;
        // Two digits make one byte, "0A" giving the byte 10. The condition leaves out a single
        // digit at the end.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += char(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
        return bytes;
    };
    std::string key = field("key"), iv = field("iv");
    // 192 bits are 24 bytes. A wrong length would point to a parsing error, so the test stops
    // before using the key.
    ASSERT_EQ(key.size(), 24u);
    Cipher by_key = Crypt(false, "aes-192-cbc", plain, key, false, nullptr, &iv);
    Cipher by_password = Crypt(false, "aes-192-cbc", plain, "pw", true, &salt);
    ASSERT_TRUE(by_key.ok && by_password.ok);
    // Equal bytes prove both the derived key and the derived IV, since a difference in either
    // would change the first block.
    EXPECT_EQ(Hex(by_password.bytes.substr(16)), Hex(by_key.bytes));
}

// ---------------------------------------------------------------------------------------
// RSA.

struct Rsa {
    bool ok;
    std::string bytes;
    std::string error;
};

// The flag public_key says which kind of key the PEM text holds. So encrypt with a public key
// seals a message, and encrypt with a private key signs it.
Rsa RunRsa(bool encrypt, bool public_key, const std::string &data, const std::string &pem,
           const char *passphrase = nullptr) {
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    char *error = nullptr;
    int32_t code = 0;
    Rsa r = {};
    r.ok = QKSecurityRsa(encrypt, public_key, reinterpret_cast<const uint8_t *>(data.data()), uint32_t(data.size()),
                         pem.data(), uint32_t(pem.size()), passphrase, bytes, length, error, code);
    if (r.ok)
        r.bytes.assign(reinterpret_cast<char *>(bytes), length);
    if (error != nullptr)
        r.error = error;
    // RSA failures are described by their text alone. The code must stay 0 on every call,
    // including those that fail.
    EXPECT_EQ(code, 0);
    std::free(bytes);
    std::free(error);
    return r;
}

class RsaKeys : public Security {
protected:
    // Runs once for the tests of this fixture in a process, since making keys is slow. The tests
    // share the files and only read them.
    static void SetUpTestSuite() {
        std::string ignored;
        for (int bits : {1024, 2048}) {
            std::string b = std::to_string(bits);
            Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + b + " -out " + Scratch("rsa" + b), ignored);
            Shell("openssl pkey -in " + Scratch("rsa" + b) + " -pubout -out " + Scratch("rsa" + b + ".pub"), ignored);
        }
        // The same key as rsa1024, locked with the phrase "secret", so that opening it can be
        // tested apart from making it.
        Shell("openssl pkey -in " + Scratch("rsa1024") + " -aes-128-cbc -passout pass:secret -out " + Scratch("rsa1024.enc"),
              ignored);
        // A valid private key of another kind, for the check that the engine asks for RSA.
        Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Scratch("ec"), ignored);
    }
    std::string key(const std::string &name) { return Slurp(Scratch(name)); }
};

TEST_F(RsaKeys, PublicEncryptionDecryptsWithPkeyutlAndBack) {
    for (const char *bits : {"1024", "2048"}) {
        std::string priv = key(std::string("rsa") + bits), pub = key(std::string("rsa") + bits + ".pub");
        // The commands that make the keys are not checked there. A key that could not be made
        // shows up here as an empty file.
        ASSERT_FALSE(priv.empty() || pub.empty());
        std::string plain = "message for " + std::string(bits);
        // This padding contains random bytes, so two encryptions of one message differ. The test
        // therefore has each side decrypt what the other made, instead of comparing the encrypted
        // bytes.
        Rsa sealed = RunRsa(true, true, plain, pub);
        ASSERT_TRUE(sealed.ok) << sealed.error;
        Spit(Scratch("sealed"), sealed.bytes);
        std::string opened;
        ASSERT_TRUE(Shell("openssl pkeyutl -decrypt -inkey " + Scratch(std::string("rsa") + bits) +
                              " -pkeyopt rsa_padding_mode:pkcs1 -in " + Scratch("sealed"),
                          opened));
        EXPECT_EQ(opened, plain);
        Spit(Scratch("plain"), plain);
        std::string theirs;
        ASSERT_TRUE(Shell("openssl pkeyutl -encrypt -pubin -inkey " + Scratch(std::string("rsa") + bits + ".pub") +
                              " -pkeyopt rsa_padding_mode:pkcs1 -in " + Scratch("plain"),
                          theirs));
        // Decrypts with the private half what the tool encrypted with the public half.
        EXPECT_EQ(RunRsa(false, false, theirs, priv).bytes, plain);
    }
}

TEST_F(RsaKeys, PrivateEncryptionIsThePkcs1SignatureWithoutDigest) {
    std::string plain = "raw bytes to sign";
    Spit(Scratch("plain"), plain);
    std::string signature, recovered;
    // Without a digest option the tool pads and signs the input bytes as they are. Signature
    // padding has no random part, so the engine's output can be compared byte for byte.
    ASSERT_TRUE(Shell("openssl pkeyutl -sign -inkey " + Scratch("rsa1024") + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
                          Scratch("plain"),
                      signature));
    Rsa ours = RunRsa(true, false, plain, key("rsa1024"));
    ASSERT_TRUE(ours.ok) << ours.error;
    EXPECT_EQ(Hex(ours.bytes), Hex(signature));
    // Decrypting with the public key takes the signature apart again and gives back the signed
    // bytes.
    EXPECT_EQ(RunRsa(false, true, ours.bytes, key("rsa1024.pub")).bytes, plain);
    Spit(Scratch("signature"), ours.bytes);
    ASSERT_TRUE(Shell("openssl pkeyutl -verifyrecover -pubin -inkey " + Scratch("rsa1024.pub") +
                          " -pkeyopt rsa_padding_mode:pkcs1 -in " + Scratch("signature"),
                      recovered));
    EXPECT_EQ(recovered, plain);
}

TEST_F(RsaKeys, SizesPassPhrasesAndKeyKinds) {
    std::string pub = key("rsa1024.pub"), priv = key("rsa1024");
    // A 1024-bit key takes 117 bytes and refuses 118; 2048 bits take 245.
    EXPECT_TRUE(RunRsa(true, true, std::string(117, 'a'), pub).ok);
    EXPECT_EQ(RunRsa(true, true, std::string(118, 'a'), pub).error, "error: message too large");
    EXPECT_TRUE(RunRsa(true, true, std::string(245, 'a'), key("rsa2048.pub")).ok);
    EXPECT_EQ(RunRsa(true, true, std::string(246, 'a'), key("rsa2048.pub")).error, "error: message too large");
    // Encrypted data must be as long as the key, 128 bytes here, so 100 bytes are refused for
    // their size before any decryption.
    EXPECT_EQ(RunRsa(false, false, std::string(100, 'a'), priv).error, "error: invalid message size");
    // A block of the right size that is no PKCS #1 block.
    Rsa bad = RunRsa(false, false, std::string(128, 'a'), priv);
    // rfind with position 0 tests for the beginning. The rest of the text comes from the library
    // and may differ between its releases, so it is left open.
    EXPECT_EQ(bad.error.rfind("error: SSL operation failed", 0), 0u) << bad.error;
    Rsa garbage = RunRsa(true, true, "-----BEGIN PUBLIC KEY-----\nnonsense\n-----END PUBLIC KEY-----\n", "x");
    garbage = RunRsa(true, true, "x", "-----BEGIN PUBLIC KEY-----\nnonsense\n-----END PUBLIC KEY-----\n");
    EXPECT_EQ(garbage.error.rfind("error: invalid key (SSL error: ", 0), 0u) << garbage.error;
    // The EC key reads without trouble, so the error must speak of the kind of key and not of an
    // invalid one.
    EXPECT_EQ(RunRsa(true, false, "x", key("ec")).error.rfind("error: not an RSA key", 0), 0u);
    // The encrypted key opens with its phrase only; no phrase never prompts.
    std::string locked = key("rsa1024.enc");
    Rsa opened = RunRsa(true, false, "x", locked, "secret");
    EXPECT_TRUE(opened.ok) << opened.error;
    // With no phrase the call has to fail by itself. If the library asked on the terminal, the
    // test run would hang here.
    EXPECT_EQ(RunRsa(true, false, "x", locked).error.rfind("error: invalid key", 0), 0u);
    EXPECT_EQ(RunRsa(true, false, "x", locked, "wrong").error.rfind("error: invalid key", 0), 0u);
}

// ---------------------------------------------------------------------------------------
// Host names against the library's own check, with its default flags.

bool LibraryMatches(const std::string &pattern, const std::string &host) {
    // Builds a certificate in memory with the pattern as its single DNS name. It is neither signed
    // nor given a subject, as the name check needs neither.
    X509 *certificate = X509_new();
    GENERAL_NAMES *names = sk_GENERAL_NAME_new_null();
    GENERAL_NAME *name = GENERAL_NAME_new();
    ASN1_IA5STRING *text = ASN1_IA5STRING_new();
    ASN1_STRING_set(text, pattern.data(), int(pattern.size()));
    // Ownership moves inward: name takes text, and names takes name with the push below. Freeing
    // the list therefore frees all three, and none may be freed on its own.
    GENERAL_NAME_set0_value(name, GEN_DNS, text);
    sk_GENERAL_NAME_push(names, name);
    // Stores an encoded copy in the certificate, so the list can be freed before the check.
    X509_add1_ext_i2d(certificate, NID_subject_alt_name, names, 0, 0);
    GENERAL_NAMES_free(names);
    int matched = X509_check_host(certificate, host.data(), host.size(), 0, nullptr);
    X509_free(certificate);
    // The check gives 1 for a match, 0 for none and a negative number for an error, so an error
    // counts as no match.
    return matched == 1;
}

TEST(TlsNames, MatcherAgreesWithTheLibrary) {
    // The expected answers are written out, so the table records the rules too. "*" stands for one
    // label: "*.b.c" takes "a.b.c" but neither "b.c" nor "x.a.b.c".
    struct Case {
        const char *pattern, *host;
        bool matches;
    } cases[] = {
        {"*.b.c", "a.b.c", true},       {"*.b.c", "b.c", false},          {"*.b.c", "x.a.b.c", false},
        {"A.B.C", "a.b.c", true},       {"a.b.c", "A.B.C", true},         {"a.*.c", "a.x.c", false},
        {"*.example.test", "a.example.test", true}, {"*.example.test", "example.test", false},
        {"*.example.test", "b.a.example.test", false}, {"f*.b.c", "foo.b.c", true}, {"*o.b.c", "foo.b.c", true},
        {"f*o.b.c", "f-o.b.c", false},  {"*.c", "b.c", false},            {"**.b.c", "a.b.c", false},
        {"*.b.c", "a_x.b.c", false},    {"xn--*.b.c", "xn--a.b.c", false}, {"*.b.c", "xn--a.b.c", true},
        {"f*.b.c", "xn--f.b.c", false}, {"a.b.c", "a.b.c.", false},       {"a.b.c.", "a.b.c", false},
        {"*.b.c", "*.b.c", true},       {"a-.b.c", "a-.b.c", true},       {"*-.b.c", "x-.b.c", false},
        {"a.b.c", "a.b.d", false},      {"*.b.c", "-.b.c", true},         {"*.b-.c", "a.b-.c", false},
    };
    for (const Case &c : cases) {
        // Two separate checks: the first shows whether the library still follows the table, the
        // second whether the engine follows the library. A change in the library thus shows as
        // such.
        EXPECT_EQ(LibraryMatches(c.pattern, c.host), c.matches) << "library: " << c.pattern << " " << c.host;
        EXPECT_EQ(QKTlsNameMatches(c.pattern, std::strlen(c.pattern), c.host), LibraryMatches(c.pattern, c.host))
            << c.pattern << " " << c.host;
    }
    // A host beginning with a dot names no host here (the library reads it as "any
    // subdomain"), and a NUL inside a certificate name matches nothing.
    EXPECT_FALSE(QKTlsNameMatches("*.example.test", 14, ".example.test"));
    // The pattern is passed with a length, so the NUL does not end it. Cut off there it would read
    // "a.b.c" and equal the host, so a certificate made out to a longer name would match.
    EXPECT_FALSE(QKTlsNameMatches("a.b.c\0.d", 9, "a.b.c"));
}

#endif

// The stand-in exports exactly the names of the engine's two groups and the entropy hook.
TEST(SecurityLibrary, ExportListIsTheEngineGroups) {
    // The path comes from the build. If the list cannot be opened, the test stops here and shows
    // the path.
    std::ifstream list(QK_SECURITY_EXPORTS);
    ASSERT_TRUE(list.good()) << QK_SECURITY_EXPORTS;
    std::vector<std::string> exported, bound;
    // Blank lines and lines starting with "#" are skipped. Any other line is taken whole as a
    // name, so stray spaces would make it differ.
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#')
            exported.push_back(line);
    // Both name arrays end with a null pointer, which is what stops these loops.
    for (const char *const *n = kQKSecurityCryptoNames; *n != nullptr; n++)
        bound.push_back(*n);
    for (const char *const *n = kQKSecurityTlsNames; *n != nullptr; n++)
        bound.push_back(*n);
    bound.push_back("RAND_event");
    // Vectors compare in order, so the list must hold the crypto names, then the TLS names, then
    // the hook, each in the engine's order and without repeats of its own.
    EXPECT_EQ(exported, bound);
}

} // namespace
